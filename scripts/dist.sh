#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the upstream tarball of the last commit, build-dist/quorel_VERSION.orig.tar.xz, and
# beside it the tree a Debian source package is built from (the tarball unpacked, with
# debian/ added):
#   scripts/dist.sh     (make dist)
#   cd build-dist/quorel-VERSION && dpkg-buildpackage -S -us -uc
# The tarball holds what git holds at HEAD, without debian/; uncommitted changes are left out.
set -euo pipefail

root=$(readlink -f -- "$(dirname -- "$0")/..")
out=$root/build-dist
git -C "$root" rev-parse --verify -q HEAD >/dev/null ||
    { echo "dist: $root is not a git tree with a commit; the tarball is made from one" >&2; exit 1; }

name=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Source)
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
upstream=${version%-*}
tree=$name-$upstream
tarball=$out/${name}_$upstream.orig.tar.xz

rm -rf -- "$out"
mkdir -p "$out"
git -C "$root" archive --format=tar --prefix="$tree/" HEAD -- . ':(exclude)debian' | xz -9 >"$tarball"
tar -C "$out" -xf "$tarball"
git -C "$root" archive --format=tar --prefix="$tree/" HEAD -- debian | tar -C "$out" -xf -

echo "$tarball"
echo "source package: cd ${out#"$root"/}/$tree && dpkg-buildpackage -S -us -uc"
