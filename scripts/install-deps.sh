#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building, testing and the demo line.
# Skips everything that is already there; needs root (or sudo) only when something is missing.
set -euo pipefail

packages=(cmake g++ make pkg-config libtermkey-dev libgtest-dev libbenchmark-dev tmux socat lrzsz ckermit attr strace python3 clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
