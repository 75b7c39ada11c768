#!/usr/bin/env bash
# Builds the Debian package in build-deb/packages/: a release build for the
# /usr prefix, without the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-deb}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DSUITE_BUILD_TESTS=OFF
cmake --build "$build" -j2
(cd "$build" && cpack -G DEB)
ls "$build"/packages/*.deb
