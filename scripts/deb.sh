#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package from this tree and checks it with lintian:
#   scripts/deb.sh     (make deb)
# The tree is copied to a scratch directory (dpkg-buildpackage writes its results beside the
# source directory) without build directories or version-control files; the package and its
# build records end up in build-deb/. Any lintian tag, pedantic ones included, fails the run
# unless debian/ overrides it with the reason beside it.
set -euo pipefail

root=$(readlink -f -- "$(dirname -- "$0")/..")
out=$root/build-deb
"$root/scripts/install-deps.sh" deb

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorel-deb.XXXXXX")
trap 'rm -rf -- "$scratch"' EXIT

# The source package's name and upstream version, from debian/changelog.
name=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Source)
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
upstream=${version%-*}
source=$scratch/$name-$upstream
mkdir -p "$source"
tar -C "$root" --exclude=./.git --exclude='./build' --exclude='./build-*' --exclude=./demo \
    --exclude=./bench/results.json -cf - . | tar -C "$source" -xf -

(cd "$source" && dpkg-buildpackage -us -uc -b)

mkdir -p "$out"
rm -f -- "$out"/*.deb "$out"/*.buildinfo "$out"/*.changes
cp -- "$scratch"/*.deb "$scratch"/*.buildinfo "$scratch"/*.changes "$out"/
arch=$(dpkg-architecture -q DEB_HOST_ARCH)
deb=$out/${name}_${version}_$arch.deb
[ -f "$deb" ] || { echo "deb: $deb was not built" >&2; exit 1; }

echo "== the package's layout =="
# Unpacked, not installed: the programs answer, quorel-drivers links the packaged drivers, and
# a driver run through its link reads the drives with no help from any variable.
root_fs=$scratch/unpacked
dpkg-deb -x "$deb" "$root_fs"
for file in usr/bin/quorel usr/bin/quorel-drivers usr/libexec/quorel/DSZ usr/libexec/quorel/PCKERMIT \
            usr/share/man/man1/quorel.1.gz usr/share/man/man1/quorel-drivers.1.gz; do
    [ -f "$root_fs/$file" ] || { echo "deb: the package lacks /$file" >&2; exit 1; }
done
[ "$("$root_fs/usr/bin/quorel" --version)" = "quorel $upstream" ] || { echo "deb: quorel --version is not $upstream" >&2; exit 1; }
work=$scratch/transfers
mkdir -p "$work/UPLOAD"
"$root_fs/usr/bin/quorel-drivers" "$work" >/dev/null
note=$scratch/note
(cd "$work" && env -i PATH=/usr/bin:/bin QUOREL_DRIVES="C=$work" QUOREL_COM1=/nonexistent QUOREL_NOTE="$note" \
    ./DSZ port 1 speed 9600 rz 'C:\UPLOAD' >/dev/null 2>&1) || true # it refuses; the note says why
[ "$(cat "$note")" = "DSZ: /nonexistent is not a serial device" ] ||
    { echo "deb: a packaged driver said '$(cat "$note")' for C:\\UPLOAD" >&2; exit 1; }
echo "ok"

echo "== lintian =="
# Every tag fails, pedantic ones included, but those overridden in debian/ with their reason.
lintian --pedantic --info --display-info --fail-on error,warning,info,pedantic "$out/${name}_${version}_$arch.changes"
echo "Built $deb"
