#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# No driver in the working directory: Quorel runs the installed one of that name (here the
# source tree's drivers directory, laid out as the installed one is), and the transfer is real.
source "$(dirname "$0")/../drivers/quorel_line.bash"

transfer_setup i 'C:\UP' 'C:\DL'
rm -f -- "$E2E_DIR/c/DSZ" "$E2E_DIR/c/PCKERMIT" # nothing linked: only the installed drivers
mkdir -p "$E2E_DIR/c/UP" "$E2E_DIR/c/DL"
head -c 50000 /dev/urandom >"$E2E_DIR/peer/offered.bin"

e2e_start -e "QUOREL_COM1=$E2E_DIR/line/com1" -e QUOREL_COM1_CARRIER=1 -e "QUOREL_COM2=$E2E_DIR/line/none" \
    -e "QUOREL_DRIVER_DIR=$QUOREL_BUILD" \
    -e "QUOREL_LOCK_DIR=$E2E_DIR"
e2e_wait_for "Shell to system"
e2e_keys d
e2e_wait_for "Select Protocol"
e2e_keys a
expect_offered_download 50000
[ -z "$(find "$E2E_DIR/c" -maxdepth 1 -iname 'dsz*')" ] || e2e_fail "a driver appeared in the working directory"
e2e_pass "a ZModem download through the installed driver"
e2e_done 1
