#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A YModem download through Quorel and its DSZ driver: the file a real peer (lrzsz's sb) offers
# lands in the download path byte for byte, and Transfer Complete shows it as received.
source "$(dirname "$0")/../drivers/quorel_line.bash"

transfer_setup ihc 'C:\UP' 'C:\DL'
mkdir -p "$E2E_DIR/c/UP" "$E2E_DIR/c/DL"
head -c 300000 /dev/urandom >"$E2E_DIR/peer/offered.bin"

transfer_start
e2e_keys d
e2e_wait_for "Select Protocol"
e2e_keys b
# YModem receives into the download path: no name is asked; the driver starts at once.
peer_start "$E2E_DIR/peer" sb offered.bin
expect_transfer_complete 120
expect_row_like 14 "$(file_result_regex offered.bin 300000 received)"
expect_row 12 ""
e2e_keys x
e2e_expect_status 0

peer_wait
cmp -s "$E2E_DIR/peer/offered.bin" "$E2E_DIR/c/DL/offered.bin" ||
    e2e_fail "the download path does not hold the offered bytes: $(ls -l "$E2E_DIR/c/DL")"
[ "$(ls -A "$E2E_DIR/c/DL")" = offered.bin ] || e2e_fail "the download path holds more: $(ls -A "$E2E_DIR/c/DL")"
e2e_pass "a YModem download"
e2e_done 1
