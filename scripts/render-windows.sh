#!/usr/bin/env bash
# Renders every window to PNG on Qt's offscreen platform, so the windows can
# be reviewed without a display.
# Usage: scripts/render-windows.sh [BUILD_FOLDER] [OUTPUT_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
out="${2:-$build/windows}"

cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j2 --target marlith-render-windows busflash-render-windows
mkdir -p "$out"
QT_QPA_PLATFORM=offscreen "$build/bin/marlith-render-windows" "$out/marlith"
# The configurator once more in every shipped language.
for language in Deutsch Italiano Français Español; do
  QT_QPA_PLATFORM=offscreen "$build/bin/marlith-render-windows" --language "$language" "$out/marlith-$language"
done
# The updater: the manual tool, the automatic panel in several states, and
# the window started with arguments that request nothing.
QT_QPA_PLATFORM=offscreen "$build/bin/busflash-render-windows" "$out/busflash"
echo "Windows rendered into $out"
