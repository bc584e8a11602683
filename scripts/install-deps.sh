#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test. Idempotent.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
packages=(
  build-essential cmake pkg-config ninja-build
  libgtk-3-dev libwebkit2gtk-4.1-dev libgl1-mesa-dri
  nlohmann-json3-dev libcurl4-openssl-dev libsodium-dev libarchive-dev
  libbrotli-dev brotli libicu-dev libpcre2-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libxtst-dev minisign python3-dbusmock dbus dbus-x11 openssl tinyproxy
  clang libclang-rt-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=""; [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -q
  $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
