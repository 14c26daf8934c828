# Sourced by the CI steps that exist to run one CTest test: `required_test STEP BUILD TEST
# LINES` builds BUILD, runs TEST alone, prints the lines of its output that match the
# extended pattern LINES, and fails when the test failed or did not run (a skipped test
# counts as a failure here). The whole output is kept in BUILD/STEP-ctest.log.
required_test() {
  local step=$1 build=$2 test=$3 lines=$4
  cmake -S . -B "$build" >/dev/null
  cmake --build "$build" -j"$(nproc)" >/dev/null
  local log="$build/$step-ctest.log" status=0
  ctest --test-dir "$build" -R "^$test\$" --no-tests=error --output-on-failure -V >"$log" 2>&1 || status=$?
  sed -n -E 's/^[0-9]+: //p' "$log" | grep -E "$lines" || true
  if [ "$status" -ne 0 ] || ! grep -q -E "Test +#[0-9]+: $test \\.+ +Passed" "$log"; then
    echo "$step: $test did not pass (ctest status $status); log in $log"
    return 1
  fi
}
