#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A tagged file swapped for another between the tagging and the send: the driver sends none of
# the batch, its note names the file, and Transfer Complete lists each tagged file as failed.
source "$(dirname "$0")/../drivers/quorel_line.bash"

transfer_setup ihc 'C:\UP' 'C:\DL'
mkdir -p "$E2E_DIR/c/UP" "$E2E_DIR/c/DL"
echo "the first file" >"$E2E_DIR/c/UP/ONE.TXT"
echo "the second file" >"$E2E_DIR/c/UP/TWO.TXT"

transfer_start
e2e_open_browser
e2e_keys Down Down Enter # the root, DL, UP
e2e_wait_for "TWO.TXT"
e2e_keys IC IC
e2e_wait_for "2 tagged, 31 bytes"
# Another file takes TWO.TXT's place: same name, same size, other bytes.
echo "not the second" >"$E2E_DIR/swap"
mv "$E2E_DIR/swap" "$E2E_DIR/c/UP/TWO.TXT"
e2e_keys Enter
expect_transfer_complete 30
e2e_screen_has "DSZ: \\UP\\TWO.TXT: the directory changed since the file was picked" ||
    e2e_fail "the note does not name the replaced file"
expect_row_like 14 "$(file_result_regex 'ONE.TXT' 0 failed)"
expect_row_like 15 "$(file_result_regex 'TWO.TXT' 0 failed)"
e2e_keys x
e2e_expect_status 0
e2e_pass "a tagged file replaced before the send: none of the batch goes, each shown failed"
e2e_done 1
