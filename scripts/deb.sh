#!/usr/bin/env bash
# Builds the Debian package from this tree and checks it with lintian:
#   scripts/deb.sh     (make deb)
# The tree is copied to a scratch directory (dpkg-buildpackage writes its results beside the
# source directory) without build directories or version-control files; the package and its
# build records end up in build-deb/. Lintian's errors fail the run; its warnings are shown.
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

echo "== lintian =="
# Errors fail; warnings and the rest are listed with their explanations.
lintian --info --display-info --fail-on error "$out/${name}_${version}_$arch.changes"
echo "Built $deb"
