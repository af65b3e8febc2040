#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the browser need.
# Idempotent: prints nothing and touches nothing when everything is there.
set -euo pipefail
pkgs=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libx11-dev libxi-dev libosmesa6-dev libgl-dev libglu1-mesa-dev
  libcurl4-openssl-dev default-jdk-headless
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  liblhasa-dev zlib1g-dev libfreetype-dev libjpeg62-turbo-dev fonts-dejavu-core fonts-dejavu-extra fonts-ipafont-gothic
  clang-14 libclang-rt-14-dev
  xvfb xauth xdotool openbox
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
