#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Safe to run again; every build entry point runs it first. Packages named
# as arguments are installed too (make fuzz asks for its compiler this way,
# so that other builds never pay for it).
set -euo pipefail

packages=(
  g++ cmake ninja-build make pkg-config
  libcurl4-openssl-dev libzip-dev zlib1g-dev libssl-dev openssl
  nlohmann-json3-dev libpugixml-dev libprotobuf-dev protobuf-compiler
  libcpp-httplib-dev libstb-dev liblz4-dev lz4
  libfreetype-dev fonts-noto-cjk libsdl2-dev xvfb
  libgtest-dev libgmock-dev libbenchmark-dev
  nginx-light curl unzip zip
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
