#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/install-deps.sh [SET...]: installs the Debian packages a fresh machine lacks for SET:
#   demo   building Quorel and running the demo line (compiler, CMake, libtermkey, the transfer
#          tools, socat)
#   test   everything `make test` needs: the demo set, GoogleTest, tmux, the fuzzing compiler
#   bench  the demo set, Google Benchmark, Python
#   deb    building and checking the Debian package
#   all    every set (the default)
# Skips everything that is already there; needs root (or sudo) only when something is missing.
set -euo pipefail

demo=(cmake g++ make pkg-config libtermkey-dev libunibilium-dev lrzsz ckermit socat)
test=("${demo[@]}" libgtest-dev tmux attr strace python3 clang libclang-rt-14-dev man-db)
bench=("${demo[@]}" libbenchmark-dev python3)
deb=(build-essential debhelper devscripts fakeroot lintian cmake pkg-config libtermkey-dev libunibilium-dev man-db)

[ $# -gt 0 ] || set -- all
packages=()
for set in "$@"; do
  case $set in
    demo) packages+=("${demo[@]}") ;;
    test) packages+=("${test[@]}") ;;
    bench) packages+=("${bench[@]}") ;;
    deb) packages+=("${deb[@]}") ;;
    all) packages+=("${test[@]}" "${bench[@]}" "${deb[@]}") ;;
    *) echo "install-deps: unknown set '$set' (demo, test, bench, deb or all)" >&2; exit 1 ;;
  esac
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
