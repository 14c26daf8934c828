#!/usr/bin/env bash
# The language server in a real client: Neovim's built-in LSP client, run headless from two
# Lua scripts (a program of one file, and one of two files) against the built velprep-lsp.
# Installs neovim and nlohmann-json3-dev when missing; fails when a check fails or when a
# script did not run to its end.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/install-missing.sh

need=()
command -v nvim >/dev/null || need+=(neovim)
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
install_missing "${need[@]}"

build=build-neovim-ci
cmake -S . -B "$build" -DVELPREP_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target velprep-lsp -j"$(nproc)" >/dev/null
server="$PWD/$build/src/lsp/velprep-lsp"
[ -x "$server" ] || { echo "neovim: velprep-lsp was not built"; exit 1; }

log="$build/neovim.log"
status=0
VELPREP_LSP="$server" timeout 120 nvim --headless --clean -c "luafile tests/lsp/neovim/lsp_test.lua" >"$log" 2>&1 || status=$?
cat "$log"
if [ "$status" -ne 0 ] || ! grep -qx "velprep-lsp neovim test: passed" "$log"; then
  echo "neovim: the test failed or did not run (status $status)"
  exit 1
fi

# A program of two files: the included file's diagnostic, definition and rename across them.
log="$build/neovim-includes.log"
status=0
VELPREP_LSP="$server" timeout 120 nvim --headless --clean -c "luafile tests/lsp/neovim/includes_test.lua" >"$log" 2>&1 || status=$?
cat "$log"
if [ "$status" -ne 0 ] || ! grep -qx "velprep-lsp neovim includes test: passed" "$log"; then
  echo "neovim: the includes test failed or did not run (status $status)"
  exit 1
fi
