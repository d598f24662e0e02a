#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The installed tree of `make install` works as a whole: every program, driver and manual page
# is where the others look for it (the drivers find quorel-hostpath from their real location,
# through a link made by quorel-drivers, with no help from PATH or QUOREL_HOSTPATH), the
# manual pages read without a warning, and `make uninstall` takes it all away again.
set -euo pipefail

: "${QUOREL_BUILD:?QUOREL_BUILD must name the build directory}"
: "${QUOREL_SOURCE:?QUOREL_SOURCE must name the source directory}"
name="$(basename "${0%.sh}")"
fail() { echo "FAIL ($name): $*" >&2; exit 1; }

scratch="$(mktemp -d "${TMPDIR:-/tmp}/quorel-install.XXXXXX")"
trap 'rm -rf -- "$scratch"' EXIT
prefix="$scratch/prefix"
manifest="$QUOREL_BUILD/install_manifest.txt"

cmake --install "$QUOREL_BUILD" --prefix "$prefix" >"$scratch/install.log" || fail "cmake --install failed: $(cat "$scratch/install.log")"

for file in bin/quorel bin/quorel-hostpath bin/quorel-receive-commit bin/quorel-drivers libexec/quorel/DSZ libexec/quorel/PCKERMIT; do
    [ -f "$prefix/$file" ] && [ -x "$prefix/$file" ] || fail "$file is not installed as a program"
done
for file in libexec/quorel/quorel-driver.bash share/man/man1/quorel.1 share/man/man1/quorel-drivers.1; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
    [ ! -x "$prefix/$file" ] || fail "$file is installed executable"
done
[ "$("$prefix/bin/quorel" --version)" = "quorel 5.0" ] || fail "the installed quorel does not answer --version"

# The drivers linked into a transfer directory, and one of them finding quorel-hostpath over
# the drive of that directory, with PATH holding only the system's programs.
work="$scratch/transfers"
mkdir -p "$work/UPLOAD"
"$prefix/bin/quorel-drivers" "$work" >"$scratch/drivers.log" || fail "quorel-drivers failed: $(cat "$scratch/drivers.log")"
for driver in DSZ PCKERMIT; do
    [ "$(readlink -f -- "$work/$driver")" = "$(readlink -f -- "$prefix/libexec/quorel/$driver")" ] ||
        fail "$driver is not linked to the installed driver"
done
translated="$(cd "$work" && env -u QUOREL_HOSTPATH PATH=/usr/bin:/bin QUOREL_DRIVES="C=$work" bash -c '
    driver_name=check
    source "$(dirname -- "$(readlink -f -- DSZ)")/quorel-driver.bash"
    host_path --dir "C:\\UPLOAD"' 2>&1)" || fail "the installed driver found no quorel-hostpath: $translated"
[ "$translated" = "$work/UPLOAD" ] || fail "C:\\UPLOAD was translated to \"$translated\""
# Every download needs the helper that moves received files in: the installed one is found.
committer="$(cd "$work" && env -u QUOREL_HOSTPATH PATH=/usr/bin:/bin bash -c '
    driver_name=check
    source "$(dirname -- "$(readlink -f -- DSZ)")/quorel-driver.bash"
    find_receive_commit' 2>&1)" || fail "the installed driver found no quorel-receive-commit: $committer"
[ "$(readlink -f -- "$committer")" = "$(readlink -f -- "$prefix/bin/quorel-receive-commit")" ] ||
    fail "the installed driver found \"$committer\" for quorel-receive-commit"

# Both manual pages read cleanly and name their commands for the manual's index.
for page in quorel quorel-drivers; do
    file="$prefix/share/man/man1/$page.1"
    warnings="$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || fail "$page.1 reads with warnings: $warnings"
    lexgrog "$file" | grep -q ": \"$page - " || fail "lexgrog finds no NAME line for $page in $page.1"
done

# make uninstall removes every installed file, and Quorel's own directory with them.
make -s -C "$QUOREL_SOURCE" uninstall MANIFEST="$manifest" >"$scratch/uninstall.log" ||
    fail "make uninstall failed: $(cat "$scratch/uninstall.log")"
left="$(find "$prefix" ! -type d)"
[ -z "$left" ] || fail "make uninstall left files behind: $left"
[ ! -e "$prefix/libexec/quorel" ] || fail "make uninstall left libexec/quorel"

echo "PASS: $name"
