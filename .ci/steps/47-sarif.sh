#!/usr/bin/env bash
# The SARIF logs: installs python3-jsonschema when it is missing and runs the sarif_logs
# test, which checks the logs of --sarif on the examples against the SARIF 2.1.0 schema.
# Fails when the test fails or does not run (a skipped test does not pass).
# VELPREP_SARIF_BUILD names the build folder to use (default: build).
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/install-missing.sh

python3 -c 'import jsonschema' 2>/dev/null || install_missing python3-jsonschema

build=${VELPREP_SARIF_BUILD:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

log="$build/sarif-ctest.log"
status=0
ctest --test-dir "$build" -R '^sarif_logs$' --no-tests=error --output-on-failure -V >"$log" 2>&1 || status=$?
sed -n -E 's/^[0-9]+: //p' "$log" | grep -E '^(FAIL|sarif logs)' || true
if [ "$status" -ne 0 ] || ! grep -q -E 'Test +#[0-9]+: sarif_logs \.+ +Passed' "$log"; then
  echo "sarif: the logs did not pass the schema check (ctest status $status); log in $log"
  exit 1
fi
echo "sarif: the logs of the examples validate against the SARIF 2.1.0 schema"
