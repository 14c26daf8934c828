# Sourced by .ci/run and its steps: `install_missing PACKAGE...` installs the Debian
# packages named, if any, so that each script installs just what this machine lacks.
install_missing() {
  [ $# -gt 0 ] || return 0
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq "$@"
}
