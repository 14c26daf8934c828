#!/usr/bin/env bash
# The language server in a second real client: Emacs with eglot, run in batch mode from an
# Elisp script against the built velprep-lsp. Installs emacs-nox, elpa-eglot and
# nlohmann-json3-dev when missing; fails when a check fails or when the script did not
# run to its end.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/install-missing.sh

has_eglot() { emacs --batch --eval "(progn (package-initialize) (require 'eglot))" >/dev/null 2>&1; }
need=()
command -v emacs >/dev/null || need+=(emacs-nox)
{ command -v emacs >/dev/null && has_eglot; } || need+=(elpa-eglot)
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
install_missing "${need[@]}"

build=build-emacs-ci
cmake -S . -B "$build" -DVELPREP_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target velprep-lsp -j"$(nproc)" >/dev/null
server="$PWD/$build/src/lsp/velprep-lsp"
[ -x "$server" ] || { echo "emacs: velprep-lsp was not built"; exit 1; }

log="$build/emacs.log"
status=0
VELPREP_LSP="$server" timeout 120 emacs --batch -l tests/lsp/emacs/eglot_test.el >"$log" 2>"$build/emacs-messages.log" || status=$?
cat "$log"
if [ "$status" -ne 0 ] || ! grep -qx "velprep-lsp eglot test: passed" "$log"; then
  echo "emacs: the test failed or did not run (status $status); Emacs's messages:"
  tail -n 40 "$build/emacs-messages.log"
  exit 1
fi
