#!/usr/bin/env bash
# Fuzzing: builds the libFuzzer targets with clang and runs each for about two minutes
# from its seed corpus: velprep on arbitrary input, the language server's message reader
# and dispatcher on arbitrary bytes, and velprep-import's conversion on arbitrary numbered
# programs (every program it accepts must come back through velprep as it promised). Fails on any crash, leak, undefined behaviour
# or broken output rule, and prints the input that shows it.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/install-missing.sh

# clang and its libFuzzer runtime (a separate package that is only recommended).
need=()
command -v clang++ >/dev/null || need+=(clang)
command -v cmake >/dev/null || need+=(cmake)
if ! command -v clang++ >/dev/null || [ ! -f "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" ]; then
  need+=(libclang-rt-dev)
fi
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)  # the language server
install_missing "${need[@]}"
command -v ninja >/dev/null && generator=(-G Ninja) || generator=()

build=build-fuzz-ci
rm -rf "$build"
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELPREP_FUZZ=ON -DVELPREP_BUILD_TESTS=OFF -DVELPREP_WERROR=ON
cmake --build "$build" --target velprep_fuzzer velprep_lsp_fuzzer velprep_import_fuzzer -j"$(nproc)"

seconds=${VELPREP_FUZZ_SECONDS:-120}
jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))

# fuzz NAME CORPUS DICTIONARY: runs one target; on a finding prints the log, a minimized
# reproducer and its replay, and fails.
fuzz() {
  local name=$1 corpus=$2 dict=$3
  local work="$build/fuzz-run-$name"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  cp "$corpus"/* "$work/corpus/"
  local status=0
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/fuzz/$name" -fork="$jobs" -max_len=4096 -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -dict="$dict" -artifact_prefix="$work/artifacts/" -print_final_stats=1 \
    "$work/corpus" >"$work/fuzz.log" 2>&1 || status=$?
  grep -E '^#[0-9]+: cov:' "$work/fuzz.log" | tail -n 1 || true

  shopt -s nullglob
  local findings=("$work"/artifacts/*)
  if [ "$status" -ne 0 ] || [ ${#findings[@]} -gt 0 ]; then
    echo "fuzzing $name failed (status $status); the log ends:"
    tail -n 60 "$work/fuzz.log"
    local f shown
    for f in "${findings[@]}"; do
      # A smaller input that fails the same way, when one is found within half a minute.
      "$build/fuzz/$name" -minimize_crash=1 -max_total_time=30 -timeout=10 -exact_artifact_path="$f.min" \
        "$f" >/dev/null 2>&1 || true
      shown="$f"
      [ -s "$f.min" ] && [ "$(wc -c <"$f.min")" -lt "$(wc -c <"$f")" ] && shown="$f.min"
      echo "== reproducer $shown ($(wc -c <"$shown") bytes; the first byte chooses the options):"
      od -Ax -tx1z -v "$shown" | head -n 64
      echo "== replayed:"
      "$build/fuzz/$name" "$shown" 2>&1 | grep -v '^INFO:' | head -n 60 || true
    done
    exit 1
  fi
  echo "fuzzing $name: no finding in ${seconds} s"
}

fuzz velprep_fuzzer fuzz/corpus fuzz/velprep.dict
fuzz velprep_lsp_fuzzer fuzz/lsp_corpus fuzz/lsp.dict
fuzz velprep_import_fuzzer fuzz/import_corpus fuzz/import.dict

