#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The refusals keep their screens and, once the terminal is back, say why on standard error
# in one line: a device that cannot be opened (with the group to join), a carrier at a speed
# detection does not know, no device at all (with `x` too), and a terminal that cannot place
# its cursor.
source "$(dirname "$0")/lib.sh"

e2e_setup
e2e_start_line_pair
LINE="$E2E_DIR/com1"
NO_DEVICE="$E2E_DIR/no-such-device"
e2e_write_config "ia" 'C:\' 'C:\'
mkdir -p "$E2E_DIR/locks"

expect_stderr() {
    local actual
    actual="$(cat "$(e2e_run_dir)/stderr")"
    [ "$actual" = "$1" ] || e2e_fail "standard error is \"$actual\", expected \"$1\""
}

expect_refusal() { # STATUS ROW4 STDERR
    e2e_expect_status "$1"
    e2e_expect_row 4 "$2"
    e2e_expect_row 5 "exiting."
    expect_stderr "$3"
    e2e_expect_terminal_restored
}

online="Quorel:  You must be online to use this program."

# --- A carrier at 115200 bps: the hardware refusal, and the speed and the way round it.
stty -F "$LINE" 115200
e2e_start -s 80x26 -e "QUOREL_COM1=$LINE" -e QUOREL_COM1_CARRIER=1 -e "QUOREL_COM2=$NO_DEVICE" \
    -e "QUOREL_LOCK_DIR=$E2E_DIR/locks" --
expect_refusal 254 "Hardware problem -- Baud rate could not be determined" \
    "quorel: the carrier is up on $LINE (COM1) at 115200 bps, a speed Quorel does not detect (300 to 9600 bps); 'quorel x' uses the line at its own speed"
[ "$(stty -F "$LINE" speed)" = 115200 ] || e2e_fail "the line's speed changed"
e2e_pass "a carrier at a speed detection does not know"

# --- No device for either port.
e2e_start -s 80x26 -e "QUOREL_COM1=$NO_DEVICE" -e "QUOREL_COM2=" -e "QUOREL_LOCK_DIR=$E2E_DIR/locks" --
expect_refusal 255 "$online" \
    "quorel: no serial device for COM1 or COM2: tried $NO_DEVICE (No such file or directory) and QUOREL_COM2 is empty; set QUOREL_COM1 or QUOREL_COM2 to the device of the line"
e2e_pass "no device for either port"

# --- No device for either port, with x: the carrier goes unchecked, but a line is still needed.
e2e_start -s 80x26 -e "QUOREL_COM1=$NO_DEVICE" -e "QUOREL_COM2=" -e "QUOREL_LOCK_DIR=$E2E_DIR/locks" -- x
expect_refusal 255 "$online" \
    "quorel: no serial device for COM1 or COM2: tried $NO_DEVICE (No such file or directory) and QUOREL_COM2 is empty; set QUOREL_COM1 or QUOREL_COM2 to the device of the line"
e2e_pass "no device for either port, with x"

# --- A device the user may not open: its group is named. As root the program runs as nobody;
# otherwise the device is taken from its owner.
stty -F "$LINE" 9600
device=$(readlink -f "$LINE")
real_bin=$QUOREL_BIN
if [ "$(id -u)" = 0 ]; then
    command -v setpriv >/dev/null || e2e_fail "setpriv is needed for this test"
    chgrp dialout "$device"
    chmod 0660 "$device"
    chmod 0755 "$E2E_DIR" "$E2E_DIR/c" "$E2E_DIR/locks"
    chmod 0644 "$E2E_DIR/c/quorel.cfg"
    printf '#!/bin/sh\nexec setpriv --reuid=65534 --regid=65534 --clear-groups %q "$@"\n' "$real_bin" >"$E2E_DIR/as-nobody"
    chmod 0755 "$E2E_DIR/as-nobody"
    QUOREL_BIN="$E2E_DIR/as-nobody"
    user=nobody group=dialout
else
    chmod 0060 "$device"
    user=$(id -un) group=$(stat -c %G "$device")
fi
e2e_start -s 80x26 -e "QUOREL_COM1=$LINE" -e QUOREL_COM1_CARRIER=1 -e "QUOREL_COM2=$NO_DEVICE" \
    -e "QUOREL_LOCK_DIR=$E2E_DIR/locks" -e HOME=/nonexistent --
expect_refusal 255 "$online" \
    "quorel: $LINE (COM1) cannot be opened: Permission denied; to use it, join its group $group (sudo adduser $user $group) and log in again"
QUOREL_BIN=$real_bin
chmod 0620 "$device"
e2e_pass "a device the user may not open names its group"

# --- A terminal that cannot place its cursor: exit 1, nothing drawn, one line.
e2e_start -s 80x26 -e TERM=dumb -e "QUOREL_COM1=$LINE" -e QUOREL_COM1_CARRIER=1 -e "QUOREL_LOCK_DIR=$E2E_DIR/locks" --
e2e_expect_status 1
expect_stderr "quorel: the terminal (TERM=dumb) cannot move its cursor; Quorel needs a terminal that can, such as xterm or linux"
e2e_screen_has "Quorel v5.0" && e2e_fail "a dumb terminal was drawn on"
e2e_expect_terminal_restored
[ -z "$(ls -A "$E2E_DIR/locks")" ] || e2e_fail "a lock file was left: $(ls -A "$E2E_DIR/locks")"

e2e_pass "a terminal that cannot place its cursor"
e2e_done 5
