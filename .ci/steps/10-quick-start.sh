#!/usr/bin/env bash
# The README's quick start on a machine without GoogleTest: in a copy of the tracked files,
# configure with GoogleTest hidden from CMake, check the status line that says the tests
# are left out, run the README's first command exactly as written and compare what it
# prints with examples/hello.out. The file it writes must be one that git ignores.
set -euo pipefail
cd "$(dirname "$0")/../.."

first=$(grep -m 1 '^    cmake -S ' README.md | sed 's/^    //')
[ -n "$first" ] || { echo "quick start: README.md shows no command that starts with cmake -S"; exit 1; }
echo "quick start: $first"

# The output file is the name after examples/hello.bas.
written=$(grep -oE 'examples/hello\.bas [^ ]+' <<<"$first" | head -n 1 | cut -d ' ' -f 2 || true)
[ -n "$written" ] || { echo "quick start: the command does not run velprep on examples/hello.bas"; exit 1; }
git check-ignore -q "$written" || { echo "quick start: $written is not ignored by git"; exit 1; }

copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
git ls-files -z | xargs -0 cp --parents -t "$copy"
cd "$copy"

cmake -S . -B build -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >configure.log 2>&1 ||
  { echo "quick start: configure without GoogleTest failed:"; cat configure.log; exit 1; }
grep -F -- "-- velprep: GoogleTest not found, the tests are left out" configure.log ||
  { echo "quick start: configure did not say that the tests are left out:"; cat configure.log; exit 1; }

status=0
bash -c "$first" >run.log 2>&1 || status=$?
[ "$status" -eq 0 ] || { echo "quick start: the command ended with status $status:"; tail -n 30 run.log; exit 1; }
size=$(wc -c <examples/hello.out)
tail -c "$size" run.log | cmp - examples/hello.out ||
  { echo "quick start: the command did not print examples/hello.out; it printed:"; tail -n 15 run.log; exit 1; }
ctest --test-dir build -N | grep -qx "Total Tests: 0" ||
  { echo "quick start: tests were registered although GoogleTest was hidden"; exit 1; }
echo "quick start: built without GoogleTest, printed examples/hello.out, wrote the ignored $written"
