#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Where the shell's prompt goes after Quorel: below everything the program left on the screen
# (row 25, under the screen, when the bottom bar is the last row shown; a terminal of 25 lines
# then scrolls up by one), and at the top of a screen that Exit or Escape cleared.
source "$(dirname "$0")/lib.sh"

e2e_setup
mkdir -p "$E2E_DIR/c/UP" "$E2E_DIR/c/DOWN"
NO_LINE=(-e QUOREL_COM1=/nonexistent/com1 -e QUOREL_COM2=/nonexistent/com2)

expect_cursor_at() { # ROW COL
    local at
    at="$(tmux -L "$E2E_SOCKET" display -p -t e2e '#{cursor_y} #{cursor_x}')"
    [ "$at" = "$1 $2" ] || e2e_fail "the cursor is at row ${at% *}, column ${at#* }; expected row $1, column $2"
}

# The last row of the pane that shows anything, from 0; -1 for a blank pane.
last_row_shown() {
    local row=-1 i=0 line
    while IFS= read -r line; do
        [[ "$line" == *[![:space:]]* ]] && row=$i
        i=$((i + 1))
    done < <(e2e_capture)
    echo "$row"
}

# A refusal: the message stays, the prompt goes below the bottom bar.
refusal_then_prompt_below_the_screen() {
    e2e_write_config ih 'C:\UP' 'C:\DOWN'
    e2e_start -s 80x30 "${NO_LINE[@]}" --
    e2e_expect_status 255
    e2e_expect_row 4 "Quorel:  You must be online to use this program."
    e2e_expect_row 5 "exiting."
    [[ "$(e2e_row 24)" == " Choose a direction"* ]] || e2e_fail "the bottom bar is not on row 24"
    expect_cursor_at 25 0
    # In a terminal of exactly 25 lines the screen moves up by one to make room.
    e2e_start "${NO_LINE[@]}" --
    e2e_expect_status 255
    e2e_expect_row 3 "Quorel:  You must be online to use this program."
    [[ "$(e2e_row 23)" == " Choose a direction"* ]] || e2e_fail "the bottom bar is not on row 23"
    expect_cursor_at 24 0
}

corrupted_configuration_then_prompt_below_the_screen() {
    printf 'Quorel protocol configuration file\0320500ih\n' > "$E2E_DIR/c/quorel.cfg"
    e2e_start -s 80x30 -- x
    e2e_expect_status 251
    e2e_expect_row 10 "Quorel.cfg is corrupted.  Exiting . . ."
    expect_cursor_at 25 0
}

# Transfer Complete clears the screen and writes its rows: the prompt goes on the row after the
# last of them.
transfer_complete_then_prompt_below_it() {
    e2e_write_config i 'C:\UP' 'C:\DOWN'
    e2e_write_recording_driver "$E2E_DIR/c"
    e2e_release_driver
    e2e_start -- x
    e2e_wait_for "Shell to system"
    e2e_keys D
    e2e_wait_for "Select Protocol"
    e2e_keys A
    e2e_wait_for "Transfer Complete"
    e2e_keys x
    e2e_expect_status 0
    local last
    last="$(last_row_shown)"
    [ "$last" -ge 10 ] && [ "$last" -lt 24 ] || e2e_fail "Transfer Complete left its last row on $last"
    expect_cursor_at $((last + 1)) 0
}

exit_and_escape_clear_and_leave_the_prompt_at_the_top() {
    local key
    e2e_write_config i 'C:\UP' 'C:\DOWN'
    for key in E Escape; do
        e2e_start -s 80x30 -- x
        e2e_wait_for "Shell to system"
        e2e_keys "$key"
        e2e_expect_status 0
        [ "$(last_row_shown)" = -1 ] || e2e_fail "$key left something on the screen"
        expect_cursor_at 0 0
    done
}

refusal_then_prompt_below_the_screen
corrupted_configuration_then_prompt_below_the_screen
transfer_complete_then_prompt_below_it
exit_and_escape_clear_and_leave_the_prompt_at_the_top
echo "PASS: $E2E_TEST_NAME"
