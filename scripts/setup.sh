#!/usr/bin/env bash
# Shared by ./test.sh and ./run.sh: installs missing Debian packages, then configures and builds.
set -euo pipefail

VELMAR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VELMAR_BUILD_DIR="${VELMAR_BUILD_DIR:-$VELMAR_ROOT/build}"

VELMAR_PACKAGES=(
  cmake ninja-build g++ pkg-config
  zlib1g-dev libgtest-dev libgmock-dev
  e2fsprogs   # chattr/lsattr for the write-protection tests
  unzip zip python3
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing_packages() {
  local pkg
  for pkg in "${VELMAR_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      printf '%s\n' "$pkg"
    fi
  done
}

ensure_packages() {
  local missing
  mapfile -t missing < <(missing_packages)
  if [ "${#missing[@]}" -eq 0 ]; then
    return 0
  fi
  echo "Installing missing packages: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

build_project() {
  cmake -S "$VELMAR_ROOT" -B "$VELMAR_BUILD_DIR" -G Ninja
  cmake --build "$VELMAR_BUILD_DIR" --parallel "$(nproc)"
}
