#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A Kermit upload of a file picked in the browser: the host name is not a DOS name, so the
# browser shows an alias, and PCKERMIT must send the very file behind it to a real peer
# (C-Kermit) byte for byte.
source "$(dirname "$0")/../drivers/quorel_line.bash"

transfer_setup ihc 'C:\UP' 'C:\UP'
mkdir -p "$E2E_DIR/c/UP" "$E2E_DIR/peer/got"
head -c 200000 /dev/urandom >"$E2E_DIR/c/UP/kermit payload.data"

transfer_start
e2e_keys u
e2e_wait_for "Select Protocol"
e2e_keys c
e2e_wait_for "Enter filename:"
# An empty name opens the browser: the tree of drive C: (the root, then UP).
e2e_keys Enter
e2e_wait_for "Refresh!"
e2e_keys Down
e2e_keys Enter
e2e_wait_for "KERMIT~1.DAT"
e2e_keys Enter
peer_start "$E2E_DIR/peer/got" kermit -Y -B -q -l 3 -b 9600 -i -r
expect_transfer_complete 120
expect_row_like 14 "$(file_result_regex 'KERMIT~1.DAT' 200000 sent)"
expect_row 12 ""
e2e_keys x
e2e_expect_status 0

peer_wait
[ "$peer_status" = 0 ] || e2e_fail "the peer's kermit ended with $peer_status"
received=("$E2E_DIR/peer/got"/*)
[ ${#received[@]} = 1 ] || e2e_fail "the peer received ${#received[@]} files: ${received[*]}"
cmp -s "$E2E_DIR/c/UP/kermit payload.data" "${received[0]}" ||
    e2e_fail "the peer's ${received[0]} is not the picked file"
e2e_pass "a Kermit upload of a file picked in the browser"
e2e_done 1
