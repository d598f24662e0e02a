# SPDX-License-Identifier: MIT
# Whole-program test of a batch upload: four files in C:\UP, three of them tagged with Insert
# in the browser (and a fourth tagged and untagged again), sent in one run to a real peer.
#
#   send_tagged_batch MENU_KEY DRIVER_LINE PEER_CMD...
#     MENU_KEY     the protocol's key in the menu of "ihc" (a ZModem, b YModem, c Kermit)
#     DRIVER_LINE  the launch screen's command line, up to the list argument
#     PEER_CMD     the receiving peer, run in the peer's directory (as peer_start runs it)
# Each tagged file must arrive byte for byte, the untagged one not at all, and Transfer
# Complete must list each of the three as sent.
source "$(dirname -- "${BASH_SOURCE[0]}")/quorel_line.bash"

# The pane's row N from column C on, N characters (the pane is UTF-8).
pane_cells() {
    local row LC_ALL=C.UTF-8
    row=$(e2e_row "$1")
    printf '%s' "${row:$2:$3}"
}

send_tagged_batch() {
    local key=$1 driver_line=$2
    shift 2
    transfer_setup ihc 'C:\UP' 'C:\DL'
    mkdir -p "$E2E_DIR/c/UP" "$E2E_DIR/c/DL" "$E2E_DIR/peer/got" "$E2E_DIR/tmp"
    head -c 150000 /dev/urandom >"$E2E_DIR/c/UP/ALPHA.BIN"
    head -c 40000 /dev/urandom >"$E2E_DIR/c/UP/BETA.BIN"
    head -c 10123 /dev/urandom >"$E2E_DIR/c/UP/gamma file.data"
    head -c 5000 /dev/urandom >"$E2E_DIR/c/UP/ZETA.BIN"

    # Quorel's own TMPDIR, where the run's directory with the list is made.
    e2e_start -e "QUOREL_COM1=$E2E_DIR/line/com1" -e QUOREL_COM1_CARRIER=1 -e "TMPDIR=$E2E_DIR/tmp" \
        -e "QUOREL_COM2=$E2E_DIR/line/none" --
    e2e_open_browser "$key"
    # The tree: the root, DL, UP.
    e2e_keys Down Down Enter
    e2e_wait_for "ZETA.BIN"
    # Space keeps its old meaning: it tags nothing.
    e2e_keys Space
    # The list by name: ALPHA.BIN, BETA.BIN, GAMMAF~1.DAT, ZETA.BIN.
    e2e_keys IC IC IC
    e2e_wait_for "3 tagged, 200,123 bytes"
    # ZETA.BIN, the last line, tagged and untagged again: the highlight stays on it.
    e2e_keys IC
    e2e_wait_for "4 tagged, 205,123 bytes"
    e2e_keys IC
    e2e_wait_for "3 tagged, 200,123 bytes"
    local row marks=""
    for row in 4 5 6 7; do marks+=$(pane_cells "$row" 29 1); done
    [ "$marks" = "♦♦♦ " ] || e2e_fail "the marks of the four lines are \"$marks\""
    e2e_keys Enter
    e2e_wait_for "$driver_line @Z:\\PICKED.LST"
    peer_start "$E2E_DIR/peer/got" "$@"
    expect_transfer_complete 120
    expect_row_like 14 "$(file_result_regex 'ALPHA.BIN' 150000 sent)"
    expect_row_like 15 "$(file_result_regex 'BETA.BIN' 40000 sent)"
    expect_row_like 16 "$(file_result_regex 'GAMMAF~1.DAT' 10123 sent)"
    expect_row 17 ""
    e2e_keys x
    e2e_expect_status 0

    peer_wait
    [ "$peer_status" = 0 ] || e2e_fail "the peer ended with $peer_status"
    local received=("$E2E_DIR/peer/got"/*) file got match
    [ ${#received[@]} = 3 ] || e2e_fail "the peer received ${#received[@]} files: ${received[*]}"
    for file in ALPHA.BIN BETA.BIN "gamma file.data"; do
        match=""
        for got in "${received[@]}"; do cmp -s "$E2E_DIR/c/UP/$file" "$got" && match=$got; done
        [ -n "$match" ] || e2e_fail "$file did not arrive byte for byte: $(ls -l "$E2E_DIR/peer/got")"
    done
    # The list and its run directory are gone with the run.
    [ -z "$(ls -A "$E2E_DIR/tmp")" ] || e2e_fail "the run left $(ls -A "$E2E_DIR/tmp") behind"
}
