#!/usr/bin/env bash
# Fuzzing: builds the libFuzzer target with clang and runs it for about two minutes from
# the seed corpus. Fails on any crash, leak, undefined behaviour or broken output rule,
# and prints the input that shows it.
set -euo pipefail
cd "$(dirname "$0")/../.."

# clang and its libFuzzer runtime (a separate package that is only recommended).
need=()
command -v clang++ >/dev/null || need+=(clang)
command -v cmake >/dev/null || need+=(cmake)
if ! command -v clang++ >/dev/null || [ ! -f "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" ]; then
  need+=(libclang-rt-dev)
fi
if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}"
fi
command -v ninja >/dev/null && generator=(-G Ninja) || generator=()

build=build-fuzz-ci
rm -rf "$build"
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELPREP_FUZZ=ON -DVELPREP_BUILD_TESTS=OFF -DVELPREP_WERROR=ON
cmake --build "$build" --target velprep_fuzzer -j"$(nproc)"

work="$build/fuzz-run"
mkdir -p "$work/corpus" "$work/artifacts"
cp fuzz/corpus/* "$work/corpus/"
seconds=${VELPREP_FUZZ_SECONDS:-120}
jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))

status=0
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  "$build/fuzz/velprep_fuzzer" -fork="$jobs" -max_len=4096 -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=2048 -dict=fuzz/velprep.dict -artifact_prefix="$work/artifacts/" -print_final_stats=1 \
  "$work/corpus" >"$work/fuzz.log" 2>&1 || status=$?
grep -E '^#[0-9]+: cov:' "$work/fuzz.log" | tail -n 1 || true

shopt -s nullglob
findings=("$work"/artifacts/*)
if [ "$status" -ne 0 ] || [ ${#findings[@]} -gt 0 ]; then
  echo "fuzzing failed (status $status); the log ends:"
  tail -n 60 "$work/fuzz.log"
  for f in "${findings[@]}"; do
    # A smaller input that fails the same way, when one is found within half a minute.
    "$build/fuzz/velprep_fuzzer" -minimize_crash=1 -max_total_time=30 -timeout=10 -exact_artifact_path="$f.min" \
      "$f" >/dev/null 2>&1 || true
    shown="$f"
    [ -s "$f.min" ] && [ "$(wc -c <"$f.min")" -lt "$(wc -c <"$f")" ] && shown="$f.min"
    echo "== reproducer $shown ($(wc -c <"$shown") bytes; the first byte chooses the options):"
    od -Ax -tx1z -v "$shown" | head -n 64
    echo "== replayed:"
    "$build/fuzz/velprep_fuzzer" "$shown" 2>&1 | grep -v '^INFO:' | head -n 60 || true
  done
  exit 1
fi
echo "fuzzing: no finding in ${seconds} s"
