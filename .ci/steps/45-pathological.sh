#!/usr/bin/env bash
# Pathological inputs: one long line, many labels, many references and many diagnostics
# through velprep, velprep-where and velprep-lsp (tests/pathological/shapes.py), each run
# under a generous time limit. It catches hangs and runaway growth; it is no benchmark.
# VELPREP_SHAPES_BUILD names the build folder to use (default: build);
# VELPREP_SHAPES_LIMIT the seconds each run may take (default: 60).
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/install-missing.sh

need=()
command -v python3 >/dev/null || need+=(python3)
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)  # velprep-lsp
install_missing "${need[@]}"

build=${VELPREP_SHAPES_BUILD:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target velprep velprep-where velprep-lsp -j"$(nproc)" >/dev/null
tools=("$build/src/driver/velprep" "$build/src/where/velprep-where" "$build/src/lsp/velprep-lsp")
for tool in "${tools[@]}"; do
  [ -x "$tool" ] || { echo "shapes: $tool was not built"; exit 1; }
done
python3 tests/pathological/shapes.py "${tools[@]}" --limit="${VELPREP_SHAPES_LIMIT:-60}"
