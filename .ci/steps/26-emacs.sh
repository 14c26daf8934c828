#!/usr/bin/env bash
# The language server in a second real client: Emacs with eglot, run in batch mode from an
# Elisp script against the built velprep-lsp. Installs emacs-nox, elpa-eglot and
# nlohmann-json3-dev when missing; fails when a check fails or when the script did not
# run to its end.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/install-missing.sh
source .ci/lsp-client.sh

has_eglot() { emacs --batch --eval "(progn (package-initialize) (require 'eglot))" >/dev/null 2>&1; }
need=()
command -v emacs >/dev/null || need+=(emacs-nox)
{ command -v emacs >/dev/null && has_eglot; } || need+=(elpa-eglot)
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
install_missing "${need[@]}"

build=build-emacs-ci
build_lsp_server emacs "$build"
run_lsp_client emacs "the test" "$build/emacs.log" "$build/emacs-messages.log" "velprep-lsp eglot test: passed" \
  emacs --batch -l tests/lsp/emacs/eglot_test.el
