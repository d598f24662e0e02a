#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The installed tree of `make install` works as a whole: every program, driver and manual page
# is where the others look for it (the driver program runs through a link made by
# quorel-drivers and finds the drives with no help from any variable), the manual pages read
# without a warning, and `make uninstall` takes it all away again.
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

for file in bin/quorel bin/quorel-drivers libexec/quorel/DSZ libexec/quorel/PCKERMIT; do
    [ -f "$prefix/$file" ] && [ -x "$prefix/$file" ] || fail "$file is not installed as a program"
done
[ "$(readlink "$prefix/libexec/quorel/PCKERMIT")" = DSZ ] || fail "PCKERMIT is not the driver program under its other name"
for file in share/man/man1/quorel.1 share/man/man1/quorel-drivers.1; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
    [ ! -x "$prefix/$file" ] || fail "$file is installed executable"
done
[ "$("$prefix/bin/quorel" --version)" = "quorel 5.0" ] || fail "the installed quorel does not answer --version"

# The drivers linked into a transfer directory, with PATH holding only the system's programs.
work="$scratch/transfers"
mkdir -p "$work/UPLOAD"
"$prefix/bin/quorel-drivers" "$work" >"$scratch/drivers.log" || fail "quorel-drivers failed: $(cat "$scratch/drivers.log")"
for driver in DSZ PCKERMIT; do
    [ "$(readlink -f -- "$work/$driver")" = "$(readlink -f -- "$prefix/libexec/quorel/$driver")" ] ||
        fail "$driver is not linked to the installed driver"
done
# Each driver, run through its link as Quorel runs it, reads the drives and finds the
# directory: it then refuses only the line, which is no serial device here.
for driver in DSZ PCKERMIT; do
    if [ "$driver" = DSZ ]; then args=(port 1 speed 9600 rz 'C:\UPLOAD'); else args=(-r -a 'C:\UPLOAD\' -l COM1 -b 9600); fi
    (cd "$work" && env -i PATH=/usr/bin:/bin QUOREL_DRIVES="C=$work" QUOREL_COM1=/nonexistent \
        QUOREL_NOTE="$scratch/note" ASAN_OPTIONS=detect_leaks=0 "./$driver" "${args[@]}" >/dev/null 2>&1) && fail "$driver ran without a line"
    [ "$(cat "$scratch/note")" = "$driver: /nonexistent is not a serial device" ] ||
        fail "the installed $driver said \"$(cat "$scratch/note")\""
done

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
