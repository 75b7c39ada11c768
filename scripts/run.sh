#!/usr/bin/env bash
# Builds the suite and starts the configurator. Without a display it says so
# and runs the headless demo instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found (DISPLAY and WAYLAND_DISPLAY are empty): running the headless demo."
  echo "Start the configurator on a desktop with: build/bin/marlith"
  exec scripts/demo.sh build
fi
exec build/bin/marlith "$@"
