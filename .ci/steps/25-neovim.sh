#!/usr/bin/env bash
# The language server in a real client: Neovim's built-in LSP client, run headless from two
# Lua scripts (a program of one file, and one of two files) against the built velprep-lsp.
# Installs neovim and nlohmann-json3-dev when missing; fails when a check fails or when a
# script did not run to its end.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/install-missing.sh
source .ci/lsp-client.sh

need=()
command -v nvim >/dev/null || need+=(neovim)
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
install_missing "${need[@]}"

build=build-neovim-ci
build_lsp_server neovim "$build"
run_lsp_client neovim "the test" "$build/neovim.log" "$build/neovim.log" "velprep-lsp neovim test: passed" \
  nvim --headless --clean -c "luafile tests/lsp/neovim/lsp_test.lua"

# A program of two files: the included file's diagnostic, definition and rename across them.
run_lsp_client neovim "the includes test" "$build/neovim-includes.log" "$build/neovim-includes.log" \
  "velprep-lsp neovim includes test: passed" nvim --headless --clean -c "luafile tests/lsp/neovim/includes_test.lua"
