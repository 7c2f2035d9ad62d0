#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with.
# Idempotent: packages already present are left as they are. Nothing else is downloaded.
set -euo pipefail

packages=(
  build-essential clang clang-format-14 cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  nlohmann-json3-dev
  libbullet-dev
  libenet-dev
  libsqlite3-dev
  libsodium-dev
  libutfcpp-dev
  libcurl4-openssl-dev
  libcpp-httplib-dev libpq-dev postgresql
  libsdl2-dev libegl-dev libgl-dev
  libepoxy-dev libfreetype-dev libpng-dev fonts-dejavu-core libegl-mesa0 libgl1-mesa-dri
  xvfb
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
