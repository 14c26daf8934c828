#!/usr/bin/env bash
# The fault table: installs strace when it is missing and runs the fault_table test, in
# which every read, write, close, open, stat, fchmod and rename call of a run fails in turn.
# Fails when the test fails or does not run (a skipped test does not pass).
# VELPREP_FAULTS_BUILD names the build folder to use (default: build).
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/install-missing.sh

command -v strace >/dev/null || install_missing strace

source .ci/required-test.sh
required_test faults "${VELPREP_FAULTS_BUILD:-build}" fault_table '^(FAIL|fault table|velprep)'
echo "faults: the fault table passed"
