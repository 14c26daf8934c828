#!/usr/bin/env bash
# The real-world corpus: installs bwbasic when it is missing and runs the corpus tests, in
# which classic BASIC programs must print the same under bwbasic before and after velprep.
set -euo pipefail
cd "$(dirname "$0")/../.."

if ! command -v bwbasic >/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq bwbasic
fi
if [ ! -d ../shared/corpus/inputs ]; then
  echo "corpus: ../shared/corpus is not beside the project; the corpus test is skipped"
  exit 0
fi

build=build
command -v ninja >/dev/null && generator=(-G Ninja) || generator=()
[ -f "$build/CMakeCache.txt" ] && generator=()
# Configure again so that the corpus tests are registered with bwbasic now installed.
cmake -S . -B "$build" "${generator[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

log="$build/corpus-ctest.log"
status=0
ctest --test-dir "$build" -R '^corpus_' --no-tests=error --output-on-failure -V >"$log" 2>&1 || status=$?
# The per-program report of the corpus test, then ctest's summary.
grep -E '^[0-9]+: (PASS|SKIP|FAIL|corpus:|SKIP:)' "$log" | sed 's/^[0-9]*: //' || true
grep -E 'tests passed|tests failed|Skipped|Failed|\(Failed\)' "$log" || true
if [ "$status" -ne 0 ]; then
  echo "corpus: ctest failed (status $status); its log ends:"
  tail -n 80 "$log"
  exit 1
fi
if grep -q 'Skipped' "$log"; then
  echo "corpus: the corpus test was skipped although bwbasic and the corpus are here"
  exit 1
fi
