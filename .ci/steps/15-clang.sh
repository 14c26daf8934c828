#!/usr/bin/env bash
# The second compiler: builds the whole tree with clang++ and warnings as errors in a
# build folder of its own, and runs the whole ctest suite there, as .ci/run does with g++.
# Installs clang when it is missing; fails on any warning, build error or failed test.
# VELPREP_CLANG_BUILD names the build folder (default: build-clang).
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/install-missing.sh

command -v clang++ >/dev/null || install_missing clang

build=${VELPREP_CLANG_BUILD:-build-clang}
rm -rf "$build"
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DVELPREP_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
echo "clang: built with warnings as errors and passed the tests"
