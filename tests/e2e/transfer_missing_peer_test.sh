#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A ZModem upload with nobody on the other end: lrzsz's sz gives up, DSZ ends with sz's
# status (128), and Transfer Complete says so and shows the file as failed.
source "$(dirname "$0")/../drivers/quorel_line.bash"

transfer_setup ihc 'C:\UP' 'C:\DL'
mkdir -p "$E2E_DIR/c/UP" "$E2E_DIR/c/DL"
head -c 5000 /dev/urandom >"$E2E_DIR/c/UP/LONELY.BIN"

transfer_start
e2e_keys u
e2e_wait_for "Select Protocol"
e2e_keys a
e2e_wait_for "Enter filename:"
e2e_keys -l 'LONELY.BIN'
e2e_keys Enter
expect_transfer_complete 120
expect_centered_row 12 "Driver DSZ ended with status 128"
expect_row_like 14 "$(file_result_regex LONELY.BIN 0 failed)"
e2e_keys x
e2e_expect_status 0
e2e_pass "an upload with no one at the other end fails in words"
e2e_done 1
