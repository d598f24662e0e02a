#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The file picked is the file sent: while the browser shows a file by its alias, a new file
# takes that alias (aliases are numbered in host-name order). Enter on the file's line must
# send the file of that line or refuse clearly; the new file never goes out.
source "$(dirname "$0")/../drivers/quorel_line.bash"

transfer_setup ihc 'C:\UP' 'C:\UP'
mkdir -p "$E2E_DIR/c/UP" "$E2E_DIR/peer/got"
head -c 100000 /dev/urandom >"$E2E_DIR/c/UP/random-data.bin"

transfer_start
e2e_keys u
e2e_wait_for "Select Protocol"
e2e_keys a
e2e_wait_for "Enter filename:"
e2e_keys Enter
e2e_wait_for "Refresh!"
e2e_keys Down
e2e_keys Enter
e2e_wait_for "RANDOM~1.BIN"
# Sorted before it, the newcomer is RANDOM~1.BIN from now on.
head -c 5000 /dev/urandom >"$E2E_DIR/c/UP/random-aa.bin"
e2e_keys Enter
PEER_TIMEOUT=30 peer_start "$E2E_DIR/peer/got" rz --binary
expect_transfer_complete 60
screen=$(e2e_capture)
e2e_keys x
e2e_expect_status 0

if [ -e "$E2E_DIR/peer/got/random-aa.bin" ]; then
    e2e_fail "the peer received the file that took the alias, not the picked one"
fi
if [ -e "$E2E_DIR/peer/got/random-data.bin" ]; then
    cmp -s "$E2E_DIR/c/UP/random-data.bin" "$E2E_DIR/peer/got/random-data.bin" ||
        e2e_fail "the peer's random-data.bin is not the picked file"
    [[ "$screen" =~ RANDOM~1\.BIN\ +100000\ bytes\ .*\ sent ]] || e2e_fail "Transfer Complete: $screen"
else
    # Refused: said on the screen, and nothing reached the peer.
    [ -z "$(ls -A "$E2E_DIR/peer/got")" ] || e2e_fail "the peer received $(ls -A "$E2E_DIR/peer/got")"
    [[ "$screen" =~ RANDOM~1\.BIN.*\ failed ]] || e2e_fail "Transfer Complete does not show the file failed: $screen"
fi
e2e_pass "an upload of the file picked in the browser"
e2e_done 1
