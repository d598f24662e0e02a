#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A file whose name holds blanks, a quote, $ and ; is typed at the prompt and sent with ZModem:
# no shell ever sees the name, so exactly that file reaches the peer under exactly that name.
source "$(dirname "$0")/../drivers/quorel_line.bash"

name="it's a \$HOME;x.bin"
transfer_setup ihc 'C:\UP' 'C:\DL'
mkdir -p "$E2E_DIR/c/UP" "$E2E_DIR/c/DL" "$E2E_DIR/peer/got"
head -c 100000 /dev/urandom >"$E2E_DIR/c/UP/$name"
# A file that a shell would reach by expanding the name must stay untouched.
printf 'decoy\n' >"$E2E_DIR/c/UP/it's"

transfer_start
e2e_keys u
e2e_wait_for "Select Protocol"
e2e_keys a
e2e_wait_for "Enter filename:"
e2e_keys -l "$name"
e2e_keys Enter
peer_start "$E2E_DIR/peer/got" rz --binary
expect_transfer_complete 120
# The name is shown as the driver's log gives it; the bytes and the outcome are what count here.
expect_row_like 14 " {10}.{24} {7}100000 bytes +[0-9]+ cps  sent"
expect_row 12 ""
e2e_keys x
e2e_expect_status 0

peer_wait
[ "$(ls -A "$E2E_DIR/peer/got")" = "$name" ] ||
    e2e_fail "the peer received: $(ls -A "$E2E_DIR/peer/got")"
cmp -s "$E2E_DIR/c/UP/$name" "$E2E_DIR/peer/got/$name" || e2e_fail "the peer's bytes differ"
[ "$(cat "$E2E_DIR/c/UP/it's")" = decoy ] || e2e_fail "the decoy file changed"
e2e_pass "an upload of a name the shell would read as code"
e2e_done 1
