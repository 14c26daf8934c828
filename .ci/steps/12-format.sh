#!/usr/bin/env bash
# The layout of the C++ sources: every .cpp and .h file under src, tests, fuzz and bench
# must be as clang-format lays it out with the repository's .clang-format; any difference
# fails the step and is printed. The check is on once the file .ci/format-enforced exists
# (the tree is formatted in one commit that creates it); before that the step only says so.
# Installs clang-format when it is missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/install-missing.sh

if [ ! -e .ci/format-enforced ]; then
  echo "format: not enforced yet (.ci/format-enforced does not exist)"
  exit 0
fi
command -v clang-format >/dev/null || install_missing clang-format

mapfile -d '' files < <(git ls-files -z -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' \
  'fuzz/*.cpp' 'fuzz/*.h' 'bench/*.cpp' 'bench/*.h')
[ ${#files[@]} -gt 0 ] || { echo "format: no C++ file found"; exit 1; }
clang-format --version
if ! clang-format --style=file --dry-run --Werror "${files[@]}"; then
  echo "format: the files above differ from .clang-format's layout; run clang-format -i on them"
  exit 1
fi
echo "format: ${#files[@]} files laid out as .clang-format says"
