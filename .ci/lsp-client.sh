# Sourced by the CI steps that run the language server in a real editor.
# `build_lsp_server STEP BUILD` builds velprep-lsp alone in BUILD and sets `server` to its
# path. `run_lsp_client STEP WHAT LOG MESSAGES PASSED COMMAND...` runs COMMAND (for at most
# two minutes) with VELPREP_LSP naming that server, its standard output in LOG and its
# standard error in MESSAGES (the same file as LOG, or one of its own), prints LOG, and fails
# when COMMAND failed or LOG lacks the line PASSED; a MESSAGES file of its own is then shown.
build_lsp_server() {
  local step=$1 build=$2
  cmake -S . -B "$build" -DVELPREP_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --target velprep-lsp -j"$(nproc)" >/dev/null
  server="$PWD/$build/src/lsp/velprep-lsp"
  [ -x "$server" ] || { echo "$step: velprep-lsp was not built"; return 1; }
}

run_lsp_client() {
  local step=$1 what=$2 log=$3 messages=$4 passed=$5 status=0
  shift 5
  if [ "$messages" = "$log" ]; then
    VELPREP_LSP="$server" timeout 120 "$@" >"$log" 2>&1 || status=$?
  else
    VELPREP_LSP="$server" timeout 120 "$@" >"$log" 2>"$messages" || status=$?
  fi
  cat "$log"
  if [ "$status" -ne 0 ] || ! grep -qx "$passed" "$log"; then
    if [ "$messages" = "$log" ]; then
      echo "$step: $what failed or did not run (status $status)"
    else
      echo "$step: $what failed or did not run (status $status); its standard error ends:"
      tail -n 40 "$messages"
    fi
    return 1
  fi
}
