#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The serial line over a real pseudo-terminal pair: the carrier and the line speed decide
# between the main menu and the two refusals, and looking at the line changes nothing on it.
source "$(dirname "$0")/lib.sh"

e2e_setup
e2e_start_line_pair
LINE="$(readlink -f "$E2E_DIR/com1")"

e2e_write_config "ia" 'C:\' 'C:\'

# Starts Quorel with no argument on the line at SPEED with the carrier setting CARRIER, in a
# pane with one line below the screen for the shell's prompt, so a refusal keeps its rows.
start_on_line() {
    local speed="$1" carrier="$2"
    stty -F "$LINE" "$speed" || e2e_fail "stty could not set $speed on $LINE"
    e2e_start -s 80x26 -e "QUOREL_COM1=$LINE" -e "QUOREL_COM1_CARRIER=$carrier" \
        -e "QUOREL_COM2=$E2E_DIR/no-such-device" --
}

expect_line_speed() {
    local speed
    speed="$(stty -F "$LINE" speed)"
    [ "$speed" = "$1" ] || e2e_fail "the line speed is $speed after the run, expected $1"
}

# 2400 bps with the carrier up: the main menu.
start_on_line 2400 1
e2e_wait_for "[Escape] to quit"
e2e_wait_for "Shell to system"
e2e_expect_row 0 "Quorel v5.0                              One file transfer over your modem line"
e2e_keys Escape
e2e_expect_status 0
expect_line_speed 2400
e2e_pass "2400 bps with the carrier up: the main menu"

# 38400 bps: a speed the divisor table does not know.
start_on_line 38400 1
e2e_wait_for "Hardware problem -- Baud rate could not be determined"
e2e_expect_status 254
e2e_expect_row 4 "Hardware problem -- Baud rate could not be determined"
e2e_expect_row 5 "exiting."
expect_line_speed 38400
e2e_pass "38400 bps: the speed is refused"

# The carrier forced off: no line at all.
start_on_line 2400 0
e2e_wait_for "You must be online"
e2e_expect_status 255
e2e_expect_row 4 "Quorel:  You must be online to use this program."
e2e_expect_row 5 "exiting."
e2e_pass "no carrier: no line"

# A pseudo-terminal has no carrier line of its own: without the setting it counts as off.
stty -F "$LINE" 2400
e2e_start -e "QUOREL_COM1=$LINE" -e "QUOREL_COM2=$E2E_DIR/no-such-device" --
e2e_wait_for "You must be online"
e2e_expect_status 255

e2e_pass "a pseudo-terminal without the setting has no carrier"
e2e_done 4
