#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Quorel's own transfer window over real transfers. A ZModem batch of three files from lrzsz's
# sz on a line carrying 20,000 bytes a second: the figures and the bar grow with what the
# receiver took, file k of the batch shows, a resize repaints the whole screen, and none of the
# tools' own text reaches the terminal. A download with nobody at the other end: the window
# says the line is silent; Esc and Yes end the transfer within a second, Transfer Complete
# says so, and nothing of the run is left.
source "$(dirname "$0")/../drivers/quorel_line.bash"

# The figure after "Done:" on the window's row 8.
done_bytes() { e2e_row 8 | sed -n 's/.*Done: \([0-9]*\) bytes.*/\1/p'; }

# Fails when the screen shows what lrzsz or the driver writes for itself.
expect_no_tool_text() {
    local screen
    screen=$(e2e_capture)
    for text in "Receiving:" "Bytes received" "BPS:" "rz waiting" "ZMODEM" "DSZ:"; do
        [[ "$screen" != *"$text"* ]] || e2e_fail "the tools' text \"$text\" reached the screen"$'\n'"$screen"
    done
}

# Waits (at most SECONDS) until the window's Done figure is above BYTES; prints it.
wait_done_above() { # BYTES SECONDS
    local i now
    for ((i = 0; i < $2 * 10; i++)); do
        now=$(done_bytes)
        if [ -n "$now" ] && [ "$now" -gt "$1" ]; then echo "$now"; return 0; fi
        expect_no_tool_text
        sleep 0.1
    done
    e2e_fail "the Done figure stayed at ${now:-nothing}, not above $1, for $2 s"
}

# The bytes received so far into the download directory (the receiver's own directory in it
# included).
received_bytes() { find "$E2E_DIR/c/DL" -type f -printf '%s\n' | awk '{ n += $1 } END { print n + 0 }'; }

# Whether the window's rate and time rows read as they are drawn, nothing else in them.
window_rows_whole() {
    [[ "$(e2e_row 10)" =~ ^\ {4}Speed:\ +[0-9]+\ cps\ now\ +[0-9]+\ cps\ for\ the\ file\ *$ ]] &&
        [[ "$(e2e_row 11)" =~ ^\ {4}Time:\ +[0-9]+:[0-9]{2}:[0-9]{2}\ elapsed\ +[0-9]+:[0-9]{2}:[0-9]{2}\ left\ *$ ]]
}

# --- a batch of three over a slow line --------------------------------------------------------
transfer_setup i 'C:\UP' 'C:\DL'
mkdir -p "$E2E_DIR/c/UP" "$E2E_DIR/c/DL" "$E2E_DIR/peer/out"
# The first file long enough for the receiver to report several positions on the way.
sizes=(0 200000 20000 20000)
for n in 1 2 3; do head -c "${sizes[n]}" /dev/urandom >"$E2E_DIR/peer/out/PART$n.BIN"; done
transfer_start
e2e_keys d
e2e_wait_for "Select Protocol"
e2e_keys a
e2e_wait_for "Status:"
e2e_expect_row 6 "    Download with ZModem"
PEER_BYTES_PER_SECOND=20000 peer_start "$E2E_DIR/peer/out" sz --binary PART1.BIN PART2.BIN PART3.BIN
e2e_wait_for "PART1.BIN" 20
e2e_wait_for "Receiving"
first=$(wait_done_above 0 10)
second=$(wait_done_above "$first" 10)
[ "$second" -lt 200000 ] || e2e_fail "the Done figure jumped to the whole file: $first, then $second"
[[ "$(e2e_row 9)" =~ [1-9][0-9]?%$ ]] || e2e_fail "the bar's percent did not grow: $(e2e_row 9)"
[[ "$(e2e_row 9)" == *"█"* ]] || e2e_fail "the bar shows nothing done at $second bytes: $(e2e_row 9)"
[[ "$(e2e_row 10)" =~ Speed:\ +[1-9][0-9]*\ cps\ now ]] || e2e_fail "no rate while bytes come: $(e2e_row 10)"
e2e_pass "the bar and the figures grow with the receiver's position ($first, then $second bytes)"

# Bigger, then smaller than the screen, then as it was: the whole screen is drawn again. While
# the pane is too small, 20,000 more bytes arrive (a second of the line), so a window that went
# on drawing as if the screen fitted would have written over the pane by then.
e2e_resize 100 30
e2e_resize 60 20
small_at=$(received_bytes)
more_received() { [ "$(received_bytes)" -ge $((small_at + 20000)) ]; }
e2e_wait_until 10 "20,000 more bytes arriving while the pane is small" more_received
e2e_resize 80 25
e2e_wait_for_row 3 "    Protocol: ZModem"
e2e_wait_for_row 6 "    Download with ZModem"
e2e_wait_for_row 0 "$(printf '%s' "Quorel File Transfer  Version 5.0")"
e2e_wait_until 5 "the window's figures being drawn whole again" window_rows_whole
expect_no_tool_text
e2e_pass "a resize repaints the launch screen and the window"

e2e_wait_for "File 2" 20
e2e_wait_for "PART2.BIN"
e2e_wait_for "File 3" 20
expect_no_tool_text
e2e_pass "file k of the batch"

expect_transfer_complete 60
for n in 1 2 3; do
    expect_row_like $((13 + n)) "$(file_result_regex "PART$n.BIN" "${sizes[n]}" received)"
    cmp -s "$E2E_DIR/peer/out/PART$n.BIN" "$E2E_DIR/c/DL/PART$n.BIN" || e2e_fail "PART$n.BIN did not arrive whole"
done
e2e_keys x
e2e_expect_status 0
e2e_expect_quiet_stderr
peer_wait
e2e_pass "the batch arrives and Transfer Complete shows each file"
line_pair_cleanup

# --- nobody at the other end: the line goes silent; Esc and Yes end it --------------------------
transfer_setup i 'C:\UP' 'C:\DL'
mkdir -p "$E2E_DIR/c/UP" "$E2E_DIR/c/DL" "$E2E_DIR/tmp"
e2e_start -e "QUOREL_COM1=$E2E_DIR/line/com1" -e QUOREL_COM1_CARRIER=1 -e "QUOREL_COM2=$E2E_DIR/line/none" \
    -e "TMPDIR=$E2E_DIR/tmp" --
e2e_wait_for "Shell to system"
e2e_keys d
e2e_wait_for "Select Protocol"
e2e_keys a
e2e_wait_for "Line silent for" 20
expect_no_tool_text
e2e_pass "the silent line's status"

e2e_keys Escape
e2e_wait_for "End the transfer?"
e2e_keys Y
asked=$(date +%s%N)
e2e_wait_for "Transfer Complete" 5
took_ms=$((($(date +%s%N) - asked) / 1000000))
[ "$took_ms" -le 1500 ] || e2e_fail "the transfer took $took_ms ms to end after Yes"
e2e_wait_for "Ended by the user"
# Quorel reaps what its driver leaves, so all of the run would be its children.
left=$(pgrep -P "$(e2e_pid)" || true)
[ -z "$left" ] || e2e_fail "processes of the run are left: $(ps -o pid=,args= -p "$left")"
e2e_keys x
e2e_expect_status 0
[ -z "$(ls -A "$E2E_DIR/tmp")" ] || e2e_fail "the run left files: $(ls -A "$E2E_DIR/tmp")"
e2e_expect_terminal_restored
e2e_pass "Esc and Yes end the transfer within a second ($took_ms ms) and leave nothing"
e2e_done 6
