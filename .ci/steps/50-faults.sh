#!/usr/bin/env bash
# The fault table: installs strace when it is missing and runs the fault_table test, in
# which every read, write, close, open, stat, fchmod and rename call of a run fails in turn.
# Fails when the test fails or does not run (a skipped test does not pass).
# VELPREP_FAULTS_BUILD names the build folder to use (default: build).
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/install-missing.sh

command -v strace >/dev/null || install_missing strace

build=${VELPREP_FAULTS_BUILD:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

log="$build/faults-ctest.log"
status=0
ctest --test-dir "$build" -R '^fault_table$' --no-tests=error --output-on-failure -V >"$log" 2>&1 || status=$?
sed -n -E 's/^[0-9]+: //p' "$log" | grep -E '^(FAIL|fault table|velprep)' || true
if [ "$status" -ne 0 ] || ! grep -q -E 'Test +#[0-9]+: fault_table \.+ +Passed' "$log"; then
  echo "faults: the fault table did not pass (ctest status $status); log in $log"
  exit 1
fi
echo "faults: the fault table passed"
