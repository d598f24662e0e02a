#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Quorel in a real terminal: the banner and the main menu, the ways out of the menu, the
# terminal given back as it was found on every end, and a terminal too small for the screen.
source "$(dirname "$0")/lib.sh"

e2e_setup
mkdir -p "$E2E_DIR/c/UP" "$E2E_DIR/c/DOWN"
e2e_write_config ih 'C:\UP' 'C:\DOWN'

# Starts with the single argument "x" (no carrier needed) and waits for the main menu.
start_at_main_menu() {
    e2e_start "$@" -- x
    e2e_wait_for "Shell to system"
    local title
    title="$(e2e_row 0)"
    [[ "$title" == "Quorel v5.0"* ]] || e2e_fail "row 0 does not begin with the title: \"$title\""
    [ "${title:11:29}" = "$(printf '%29s' '')" ] || e2e_fail "row 0 is not blank from column 11 to 40: \"$title\""
    [ "$(e2e_row 1)" = " [Escape] to quit" ] || e2e_fail "row 1 is \"$(e2e_row 1)\""
    local row=10 item
    for item in "Download" "Upload" "Shell to system" "Change paths" "Exit"; do
        [[ "$(e2e_row $row)" == *"│ $item "*"│" ]] || e2e_fail "row $row does not hold the item \"$item\""
        row=$((row + 1))
    done
    [[ "$(e2e_row 4)" == *"Upload path: C:\\UP "* ]] || e2e_fail "row 4 does not show the upload path"
}

# The menu is gone from the terminal once Quorel has ended: the last screen was presented.
expect_screen_cleared() {
    if e2e_screen_has "Shell to system"; then e2e_fail "the main menu is still on the screen"; fi
}

leave_with_escape() {
    start_at_main_menu
    e2e_keys Escape
    e2e_expect_status 0 3
    expect_screen_cleared
    e2e_expect_terminal_restored
    e2e_expect_quiet_stderr
}

leave_with_exit() {
    start_at_main_menu
    e2e_keys E
    e2e_expect_status 0
    expect_screen_cleared
    e2e_expect_terminal_restored
    e2e_expect_quiet_stderr
}

# Monochrome (NO_COLOR) and a locale without UTF-8 still draw the same screen in other forms.
monochrome_and_ascii_terminals() {
    start_at_main_menu -e NO_COLOR=1
    e2e_keys Escape
    e2e_expect_status 0
    e2e_start -e LANG=C -- x
    e2e_wait_for "Shell to system"
    [[ "$(e2e_row 9)" == *"+=================+"* ]] || e2e_fail "the menu frame is not drawn in ASCII: \"$(e2e_row 9)\""
    e2e_keys E
    e2e_expect_status 0
    e2e_expect_terminal_restored
}

# The mouse: a left click chooses a menu item, a right click is Esc.
mouse_clicks() {
    start_at_main_menu
    click() { # button (0 left, 2 right), row and column from 0: an SGR mouse report
        local report
        report="$(printf '\033[<%d;%d;%dM' "$1" $(($3 + 1)) $(($2 + 1)))"
        e2e_keys -H $(printf '%s' "$report" | od -An -tx1)
    }
    click 0 13 30 # "Change paths"
    e2e_wait_for "Change which path?"
    click 2 0 0
    local i
    for ((i = 0; i < 50; i++)); do
        e2e_screen_has "Change which path?" || break
        sleep 0.1
    done
    if e2e_screen_has "Change which path?"; then e2e_fail "a right click did not close the box"; fi
    e2e_wait_for "Shell to system"
    e2e_keys Escape
    e2e_expect_status 0
}

# Shell to system: the shell finds the terminal in its normal modes, and the menu comes back.
shell_gets_normal_terminal() {
    start_at_main_menu -e SHELL=/bin/sh
    e2e_keys S
    e2e_wait_for 'Type "exit" to return to Quorel.'
    e2e_keys 'stty -g > stty.shell; exit' Enter
    e2e_wait_for "Shell to system"
    cmp -s "$(e2e_run_dir)/stty.before" "$E2E_DIR/c/stty.shell" || e2e_fail "the shell got other terminal modes"
    e2e_keys Escape
    e2e_expect_status 0
    e2e_expect_terminal_restored
}

# Shrinking the terminal below 80 x 25 and growing it back shows the whole screen again.
resize_repaints() {
    start_at_main_menu
    local before
    before="$(e2e_capture)"
    e2e_resize 70 20
    e2e_resize 80 25
    screen_as_before() { [ "$(e2e_capture)" = "$before" ]; }
    e2e_wait_until 5 "the screen being drawn whole again after growing back" screen_as_before
    e2e_keys Escape
    e2e_expect_status 0
}

# Signals that end Quorel leave the terminal restored and give 128 + the signal number.
ending_signals() {
    local case signal status
    for case in TERM:143 HUP:129; do
        signal="${case%:*}" status="${case#*:}"
        start_at_main_menu
        kill -s "$signal" "$(e2e_pid)"
        e2e_expect_status "$status"
        e2e_expect_terminal_restored
    done
    # Ctrl-C outside the break trap, typed on the terminal.
    start_at_main_menu
    e2e_keys C-c
    e2e_expect_status 130
    e2e_expect_terminal_restored
}

# A refusal stays on the screen after the end: the terminal has no alternate screen. (A line
# below the screen takes the shell's prompt, so nothing scrolls.)
refusal_stays_on_screen() {
    e2e_start -s 80x26 -e QUOREL_COM1=/nonexistent/com1 -e QUOREL_COM2=/nonexistent/com2 --
    e2e_expect_status 255
    [ "$(e2e_row 4)" = "Quorel:  You must be online to use this program." ] || e2e_fail "no refusal on row 4"
    [ "$(e2e_row 5)" = "exiting." ] || e2e_fail "no \"exiting.\" on row 5"
    e2e_expect_terminal_restored
}

# Smaller than 80 x 25: nothing drawn, exit 1, and one line on standard error saying why.
terminal_too_small() {
    e2e_start -s 70x20 -- x
    e2e_expect_status 1
    local screen
    screen="$(e2e_capture | tr -d ' \n')"
    [ -z "$screen" ] || e2e_fail "something was drawn on a terminal too small: \"$screen\""
    local err
    err="$(cat "$(e2e_run_dir)/stderr")"
    [ "$err" = "quorel: the terminal is 70 x 20; Quorel needs at least 80 x 25" ] || e2e_fail "standard error: \"$err\""
    e2e_expect_terminal_restored
}

# A drive map that cannot be used: one line on standard error, exit 1, nothing drawn.
unusable_drive_map() {
    local case value expected
    for case in 'bogus|QUOREL_DRIVES' 'C=/nonexistent-quorel-drive|working directory'; do
        value="${case%%|*}" expected="${case#*|}"
        e2e_start -e "QUOREL_DRIVES=$value" -- x
        e2e_expect_status 1
        local err
        err="$(cat "$(e2e_run_dir)/stderr")"
        [ "$(printf '%s\n' "$err" | wc -l)" = 1 ] || e2e_fail "standard error is not one line: \"$err\""
        [[ "$err" == "quorel: "*"$expected"* ]] || e2e_fail "QUOREL_DRIVES=$value gave \"$err\""
        [ -z "$(e2e_capture | tr -d ' \n')" ] || e2e_fail "something was drawn for QUOREL_DRIVES=$value"
        e2e_expect_terminal_restored
    done
}

leave_with_escape
leave_with_exit
unusable_drive_map
monochrome_and_ascii_terminals
mouse_clicks
shell_gets_normal_terminal
resize_repaints
ending_signals
refusal_stays_on_screen
terminal_too_small
echo "PASS: $E2E_TEST_NAME"
