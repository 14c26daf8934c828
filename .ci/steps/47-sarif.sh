#!/usr/bin/env bash
# The SARIF logs: installs python3-jsonschema when it is missing and runs the sarif_logs
# test, which checks the logs of --sarif on the examples against the SARIF 2.1.0 schema.
# Fails when the test fails or does not run (a skipped test does not pass).
# VELPREP_SARIF_BUILD names the build folder to use (default: build).
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/install-missing.sh

python3 -c 'import jsonschema' 2>/dev/null || install_missing python3-jsonschema

source .ci/required-test.sh
required_test sarif "${VELPREP_SARIF_BUILD:-build}" sarif_logs '^(FAIL|sarif logs)'
echo "sarif: the logs of the examples validate against the SARIF 2.1.0 schema"
