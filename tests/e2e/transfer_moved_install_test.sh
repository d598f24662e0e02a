#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# An install into a scratch prefix, moved elsewhere as a whole, still transfers: the installed
# quorel finds its drivers from where it lies itself, with no driver in the working directory,
# no QUOREL_DRIVER_DIR and nothing of the build tree along PATH. When the driver is missing
# there too, the refusal names both places it looked.
source "$(dirname "$0")/../drivers/quorel_line.bash"

transfer_setup i 'C:\UP' 'C:\DL'
rm -f -- "$E2E_DIR/c/DSZ" "$E2E_DIR/c/PCKERMIT" # nothing linked: only the installed drivers
mkdir -p "$E2E_DIR/c/UP" "$E2E_DIR/c/DL"
head -c 50000 /dev/urandom >"$E2E_DIR/peer/offered.bin"

cmake --install "$QUOREL_BUILD" --prefix "$E2E_DIR/prefix" >"$E2E_DIR/install.log" 2>&1 ||
    e2e_fail "cmake --install failed: $(cat "$E2E_DIR/install.log")"
moved="$E2E_DIR/elsewhere/tree"
mkdir -p "${moved%/*}"
mv -- "$E2E_DIR/prefix" "$moved"
# The installed program, run with none of the variables that would point it at drivers.
cat >"$E2E_DIR/installed-quorel" <<RUN
#!/bin/sh
exec env -u QUOREL_DRIVER_DIR -u QUOREL_HOSTPATH PATH=/usr/bin:/bin $(printf %q "$moved/bin/quorel") "\$@"
RUN
chmod +x "$E2E_DIR/installed-quorel"
QUOREL_BIN="$E2E_DIR/installed-quorel"

start_installed() {
    e2e_start -e "QUOREL_COM1=$E2E_DIR/line/com1" -e QUOREL_COM1_CARRIER=1 -e "QUOREL_COM2=$E2E_DIR/line/none" \
        -e "QUOREL_LOCK_DIR=$E2E_DIR"
    e2e_wait_for "Shell to system"
    e2e_keys d
    e2e_wait_for "Select Protocol"
    e2e_keys a
}

# --- The moved install runs its own DSZ, and the file arrives.
start_installed
expect_offered_download 50000
[ -z "$(find "$E2E_DIR/c" -maxdepth 1 -iname 'dsz*')" ] || e2e_fail "a driver appeared in the working directory"
e2e_pass "the moved install runs its own DSZ"

# --- No DSZ in the install either: refused, naming the working directory and the drivers'.
rm -f -- "$moved/libexec/quorel/DSZ"
start_installed
e2e_wait_for "could not be started"
e2e_expect_row 10 "$(e2e_centered "The protocol driver DSZ could not be started.")"
reason=""
for row in 11 12 13; do
    line=$(trimmed_row "$row")
    line=${line#"${line%%[! ]*}"}
    [ -n "$line" ] || break
    reason+="${reason:+ }$line"
done
[ "$reason" = "DSZ: no such program in C:\\, nor in $moved/libexec/quorel" ] ||
    e2e_fail "the reason given is \"$reason\""
e2e_keys x
e2e_expect_status 2
e2e_pass "a driver missing from the install names both places"
e2e_done 2
