#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The file picked is the file sent: while the browser shows a file by its alias, a new file
# takes that alias (aliases are numbered in host-name order). Enter on the file's line then
# gives the alias of a file that is not the picked one any more: the transfer is refused in
# words, and neither file goes out.
source "$(dirname "$0")/../drivers/quorel_line.bash"

transfer_setup ihc 'C:\UP' 'C:\UP'
mkdir -p "$E2E_DIR/c/UP" "$E2E_DIR/peer/got"
head -c 100000 /dev/urandom >"$E2E_DIR/c/UP/random-data.bin"

transfer_start
e2e_open_browser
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

# The picked file is no longer the one its alias names: the driver refuses rather than send
# another file in its place. It says so on the screen, and nothing reaches the peer.
[ -z "$(ls -A "$E2E_DIR/peer/got")" ] || e2e_fail "the peer received $(ls -A "$E2E_DIR/peer/got")"
[[ "$screen" =~ RANDOM~1\.BIN\ +0\ bytes\ .*\ failed ]] || e2e_fail "Transfer Complete does not show the file failed: $screen"
e2e_pass "a picked file whose alias moved to another file is refused, and nothing goes out"
e2e_done 1
