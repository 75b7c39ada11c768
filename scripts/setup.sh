#!/usr/bin/env bash
# Installs the Debian packages the suite needs to build, test and run, when
# they are missing. Runs apt-get as root, through sudo otherwise.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libpugixml-dev libgtest-dev libgmock-dev
  # SocketCAN links (bit rate, up and down) through netlink
  libnl-route-3-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-translations-l10n
  clang libclang-rt-dev clang-format
  desktop-file-utils dpkg-dev file
  # An independent CAN database library that checks the DBC files
  python3-canmatrix
  # A real kernel with CAN sockets for the SocketCAN tests, and slcand
  user-mode-linux kmod can-utils iproute2
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
run_root=()
[ "$(id -u)" -eq 0 ] || run_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${run_root[@]}" apt-get update -qq
"${run_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
