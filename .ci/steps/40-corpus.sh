#!/usr/bin/env bash
# The real-world corpus (tests/corpus/programs): installs bwbasic when it is missing and runs
# the corpus tests, in which classic BASIC programs must print the same under bwbasic before
# and after velprep. Prints the verdict on every program; fails when a corpus test fails, is
# skipped or does not run.
# VELPREP_CORPUS_BUILD names the build folder to use (default: build).
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/install-missing.sh

command -v bwbasic >/dev/null || install_missing bwbasic

build=${VELPREP_CORPUS_BUILD:-build}
command -v ninja >/dev/null && generator=(-G Ninja) || generator=()
[ -f "$build/CMakeCache.txt" ] && generator=()
# Configure again so that the corpus tests are registered, whatever configured the folder.
cmake -S . -B "$build" "${generator[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

log="$build/corpus-ctest.log"
status=0
ctest --test-dir "$build" -R '^corpus_' --no-tests=error --output-on-failure -V >"$log" 2>&1 || status=$?
# What the corpus tests printed (the verdict on every program, the details of failures),
# without ctest's own lines, then ctest's summary.
sed -n -E 's/^[0-9]+: //p' "$log" \
  | grep -v -E '^(Test command|Working Directory|Environment variables|Test timeout computed)' || true
grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: corpus_|^[0-9]+% tests passed' "$log" || true

missing=()
for test in corpus_harness corpus_bwbasic corpus_extras corpus_extras_harness; do
  grep -q -E "Test +#[0-9]+: $test \.+ +Passed" "$log" || missing+=("$test")
done
if [ "$status" -ne 0 ] || [ ${#missing[@]} -gt 0 ]; then
  echo "corpus: not passed: ${missing[*]:-none} (ctest status $status; a skipped test does not pass); log in $log"
  exit 1
fi
echo "corpus: all corpus tests passed"
