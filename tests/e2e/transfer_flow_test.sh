#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A whole transfer in a real terminal: local mode, Upload, ZModem, a typed file, the launch
# screen while the driver runs, the arguments the driver really received, and the screen that
# follows: Transfer Complete (also after a driver that failed) or, when no driver could be
# started, which program and why.
source "$(dirname "$0")/lib.sh"

e2e_setup
# Drive C: is the scratch directory, so Quorel's working directory is C:\C and the upload path
# of local mode is that directory (no root, so no doubled backslash here).
DRIVE_C="C=$E2E_DIR"
WORK="$E2E_DIR/c"
mkdir -p "$WORK"
e2e_write_config ai 'C:\UP' 'C:\DOWN'
printf 'six b\n' > "$WORK/FILE.TXT"

# Local mode at 9600 bps on port 1, then Upload, then ZModem (line B of the letters "ai"), then
# FILE.TXT typed into the file-name box.
start_upload_of_file() {
    e2e_start -e "QUOREL_DRIVES=$DRIVE_C" "$@" -- d
    e2e_wait_for "9600"
    e2e_keys 9
    e2e_wait_for "       2        "
    e2e_keys 1
    e2e_wait_for "Shell to system"
    e2e_expect_row 4 "                    │  Upload path: C:\\C                    │"
    e2e_expect_row 5 "                    │Download path: C:\\C                    │"
    e2e_keys U
    e2e_wait_for "Select Protocol"
    e2e_expect_row 10 "                           │ A)   CModem         │"
    e2e_expect_row 11 "                           │ B)   ZModem         │"
    e2e_expect_row 12 "                           │ X) Change paths     │"
    e2e_keys B
    e2e_wait_for "Enter filename:"
    e2e_expect_row 8 "                    [ENTER] for list of files"
    e2e_keys -l FILE.TXT
    e2e_wait_for "FILE.TXT"
    e2e_expect_row 10 "                    ╔═══════════════════════════════════════╗"
    e2e_expect_row 11 "                    ║  Enter filename:  FILE.TXT            ║"
    e2e_expect_row 12 "                    ╚═══════════════════════════════════════╝"
    e2e_keys Enter
}

expect_recorded_arguments() { e2e_expect_driver_arguments port 1 speed 9600 sz 'C:\C\FILE.TXT'; }

expect_blank_rows() {
    local row
    for row in "$@"; do e2e_expect_row "$row" ""; done
}

# Transfer Complete on row 10; a key ends Quorel with 0 and the terminal as it was.
expect_transfer_complete_then_key() {
    e2e_wait_for "Transfer Complete"
    e2e_expect_row 10 "                              Transfer Complete"
    e2e_keys x
    e2e_expect_status 0
    e2e_expect_terminal_restored
    e2e_expect_quiet_stderr
}

# The driver runs and succeeds: the launch screen while it runs, then its file on the
# Transfer Complete screen.
successful_upload() {
    e2e_write_recording_driver "$WORK"
    start_upload_of_file
    e2e_wait_for "$E2E_DRIVER_RUNNING"
    local banner
    banner="$(e2e_row 0)"
    [[ "$banner" == Quorel*"5.0"* ]] || e2e_fail "row 0 does not name Quorel and its version: \"$banner\""
    [ -n "$(e2e_row 1)" ] || e2e_fail "row 1 has no bulletin board line"
    e2e_expect_row 2 ""
    e2e_expect_row 3 "    Protocol: ZModem"
    e2e_expect_row 4 "Command line: DSZ port 1 speed 9600 sz C:\\C\\FILE.TXT"
    e2e_expect_row 5 ""
    # Quorel's transfer window starts at row 6; the driver's own text is not shown.
    e2e_expect_row 6 "    Upload with ZModem"
    e2e_expect_row 14 "    Status:   $E2E_DRIVER_RUNNING"
    expect_blank_rows 15 24
    if e2e_screen_has "DSZ running"; then e2e_fail "the driver's own text reached the screen"; fi
    expect_recorded_arguments
    e2e_release_driver
    e2e_wait_for "Transfer Complete"
    if e2e_screen_has "ended with status"; then e2e_fail "a driver that ended with 0 is shown with a status"; fi
    e2e_expect_row 14 "          FILE.TXT                            6 bytes     600 cps  sent"
    # Nothing of the launch screen or of the driver's output is left: the screen was drawn
    # whole again after the driver had the terminal.
    expect_blank_rows 0 1 2 3 4 5 6 7 8 9 11 12 13 15 24
    expect_transfer_complete_then_key
}

# A driver that fails still leads to Transfer Complete and 0, with its status on the screen.
failed_driver() {
    e2e_write_recording_driver "$WORK"
    start_upload_of_file -e DRIVER_STATUS=3
    e2e_wait_for "$E2E_DRIVER_RUNNING"
    expect_recorded_arguments
    e2e_release_driver
    e2e_wait_for "Transfer Complete"
    e2e_expect_row 12 "$(e2e_centered "Driver DSZ ended with status 3")"
    expect_transfer_complete_then_key
}

# No driver that can run: no Transfer Complete, the screen names the program and the reason,
# a key ends Quorel with 2.
driver_not_started() {
    local case prepare reason
    for case in "missing|DSZ: no such program in C:\\C" "not executable|DSZ is not executable"; do
        prepare="${case%%|*}" reason="${case#*|}"
        rm -f "$WORK/DSZ" "$E2E_DRIVER_ARGS"
        if [ "$prepare" = "not executable" ]; then
            e2e_write_recording_driver "$WORK"
            chmod -x "$WORK/DSZ"
        fi
        start_upload_of_file
        e2e_wait_for "could not be started"
        e2e_expect_row 10 "$(e2e_centered "The protocol driver DSZ could not be started.")"
        e2e_expect_row 11 "$(e2e_centered "$reason")"
        e2e_expect_row 13 "$(e2e_centered "Press any key to end Quorel.")"
        if e2e_screen_has "Transfer Complete"; then e2e_fail "Transfer Complete shown for a driver never run ($prepare)"; fi
        [ ! -e "$E2E_DRIVER_ARGS" ] || e2e_fail "a driver ran although it could not be started ($prepare)"
        e2e_keys x
        e2e_expect_status 2
        e2e_expect_terminal_restored
        e2e_expect_quiet_stderr
    done
}

successful_upload
failed_driver
driver_not_started
echo "PASS: $E2E_TEST_NAME"
