#!/usr/bin/env bash
# velprep in the browser: builds the WebAssembly core and the page with Emscripten (the
# preset wasm), then runs tests/browser: every example and corpus program through the
# WebAssembly build under Node against the native velprep, byte for byte, and the page
# in headless Chromium (the one on PATH) driven by puppeteer-core from the committed lock
# file, which downloads no browser. Fails when a test fails or is skipped. Prints the
# size of the module and its loader.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/install-missing.sh
root=$PWD

need=()
command -v emcc >/dev/null || need+=(emscripten)
command -v chromium >/dev/null || need+=(chromium)
command -v node >/dev/null || need+=(nodejs)
command -v npm >/dev/null || need+=(npm)
install_missing "${need[@]}"
export CHROMIUM=${CHROMIUM:-$(command -v chromium)}
echo "browser: $(emcc --version | head -n 1), $("$CHROMIUM" --version 2>/dev/null), node $(node --version)"

# The native programs the answers are compared with.
export VELPREP=${VELPREP:-$root/build/src/driver/velprep}
export VELPREP_UNSCRAMBLE=${VELPREP_UNSCRAMBLE:-$root/build/src/driver/velprep-unscramble}
export VELPREP_IMPORT=${VELPREP_IMPORT:-$root/build/src/import/velprep-import}
if [ ! -x "$VELPREP" ] || [ ! -x "$VELPREP_UNSCRAMBLE" ] || [ ! -x "$VELPREP_IMPORT" ]; then
  cmake -S . -B build >/dev/null
  cmake --build build --target velprep velprep-unscramble velprep-import -j"$(nproc)" >/dev/null
fi

rm -rf build-wasm
cmake --preset wasm >/dev/null
cmake --build --preset wasm -j"$(nproc)" >/dev/null
export VELPREP_WASM_DIR=$root/build-wasm/src/wasm
for file in "$VELPREP_WASM_DIR/velprep.wasm" "$VELPREP_WASM_DIR/velprep.js" web/velprep-core.js; do
  echo "browser: $file: $(wc -c <"$file") bytes, $(gzip -9 -c "$file" | wc -c) gzipped"
done

cd tests/browser
npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
log=$root/build-wasm/browser-test.log
status=0
npm test >"$log" 2>&1 || status=$?
grep -E '^# (tests|pass|fail|cancelled|skipped|todo) ' "$log" || true
for counter in fail cancelled skipped todo; do
  grep -qxE "# $counter 0" "$log" || status=1
done
grep -qE '^# pass [1-9]' "$log" || status=1
if [ "$status" -ne 0 ]; then
  echo "browser: the tests did not all pass and run; their log:"
  grep -v -E '^ +at ' "$log" | tail -n 80
  exit 1
fi
echo "browser: all browser tests passed"
