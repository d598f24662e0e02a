#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A ZModem upload through Quorel and its DSZ driver: a 1 MB file typed by name reaches a real
# peer (lrzsz's rz) byte for byte, and Transfer Complete shows it as sent.
source "$(dirname "$0")/../drivers/quorel_line.bash"

transfer_setup ihc 'C:\UP' 'C:\DL'
mkdir -p "$E2E_DIR/c/UP" "$E2E_DIR/c/DL" "$E2E_DIR/peer/got"
head -c 1048576 /dev/urandom >"$E2E_DIR/c/UP/UPLOAD.BIN"

transfer_start
e2e_keys u
e2e_wait_for "Select Protocol"
e2e_keys a
e2e_wait_for "Enter filename:"
e2e_keys -l upload.bin
e2e_keys Enter
# As a terminal program answers a sender: the receiver starts once the sender is there.
peer_start "$E2E_DIR/peer/got" rz --binary
expect_transfer_complete 120
expect_row_like 14 "$(file_result_regex upload.bin 1048576 sent)"
expect_row 15 ""
e2e_keys x
e2e_expect_status 0

peer_wait
[ "$peer_status" = 0 ] || e2e_fail "the peer's rz ended with $peer_status"
cmp -s "$E2E_DIR/c/UP/UPLOAD.BIN" "$E2E_DIR/peer/got/UPLOAD.BIN" ||
    e2e_fail "the peer did not receive the file's bytes: $(ls -l "$E2E_DIR/peer/got")"
e2e_pass "a ZModem upload"
e2e_done 1
