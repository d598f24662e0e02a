#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The mouse in the file browser, as SGR mouse reports from a real terminal: the wheel moves by
# lines, a click moves the highlight, a second click on it opens the directory or picks the
# file, and a right click is Esc.
source "$(dirname "$0")/lib.sh"

e2e_setup
WORK="$E2E_DIR/c"
mkdir -p "$WORK/ALPHA" "$WORK/BETA" "$WORK/UP" "$WORK/DOWN"
printf 'alpha\n' > "$WORK/ALPHA/FILE.TXT"
e2e_write_config i 'C:\UP' 'C:\DOWN'
e2e_write_recording_driver "$WORK"

# An SGR mouse report: BUTTON (0 left, 2 right, 64 wheel up, 65 wheel down) at ROW and COL
# from 0, pressed and, for a button, let go.
mouse() {
    local report
    report="$(printf '\033[<%d;%d;%dM' "$1" $(($3 + 1)) $(($2 + 1)))"
    if [ "$1" -lt 64 ]; then report+="$(printf '\033[<%d;%d;%dm' "$1" $(($3 + 1)) $(($2 + 1)))"; fi
    e2e_keys -H $(printf '%s' "$report" | od -An -tx1)
}

e2e_start -- x
e2e_open_browser
e2e_wait_for "└──UP"
e2e_expect_row 3 "   ├──ALPHA"
e2e_expect_row 4 "   ├──BETA"

# Two steps of the wheel from the root: BETA, which Enter finds empty.
mouse 65 10 40
mouse 65 10 40
e2e_keys Enter
e2e_wait_for "Directory is empty."
e2e_keys Enter
e2e_wait_for_row 0 "  Directory  Refresh!"

# One click on ALPHA moves the highlight, the second opens its list; a right click leaves it.
mouse 0 3 8
mouse 0 3 8
e2e_wait_for "FILE.TXT"
e2e_expect_row 0 "  File  Sort  Refresh!"
mouse 2 10 40
e2e_wait_for_row 0 "  Directory  Refresh!"
if e2e_screen_has "FILE.TXT"; then e2e_fail "a right click did not close the file list"; fi

# A double click opens ALPHA again, one on FILE.TXT picks it: the driver is handed the file.
mouse 0 3 8
mouse 0 3 8
e2e_wait_for "FILE.TXT"
mouse 0 4 35
mouse 0 4 35
e2e_wait_for "$E2E_DRIVER_RUNNING"
[ "$(tail -n 1 "$E2E_DRIVER_ARGS")" = '\ALPHA\FILE.TXT' ] ||
    e2e_fail "the driver was handed \"$(tail -n 1 "$E2E_DRIVER_ARGS")\", expected \\ALPHA\\FILE.TXT"
e2e_release_driver_and_leave
echo "PASS: $E2E_TEST_NAME"
