#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A child program writes in the screen's colours: the driver's output after the launch screen
# shows in the normal attribute (bright white on blue; bright on a monochrome display), as on
# the PC where console output takes the attribute of the cells it writes over, not in the
# terminal's own grey on black.
source "$(dirname "$0")/lib.sh"

e2e_setup
mkdir -p "$E2E_DIR/c/UP" "$E2E_DIR/c/DOWN"
e2e_write_config i 'C:\UP' 'C:\DOWN'

# The look of the pane's first cell of TEXT, as "fg BG bold" from the SGR sequences of the
# capture before it (39 and 49 are the terminal's own colours).
look_of() {
    local screen before sequence params p fg=39 bg=49 bold=0
    screen="$(tmux -L "$E2E_SOCKET" capture-pane -e -p -t e2e)"
    [[ "$screen" == *"$1"* ]] || e2e_fail "the pane does not show \"$1\""
    before="${screen%%"$1"*}"
    while read -r sequence; do
        params="${sequence#$'\e['}"
        params="${params%m}"
        IFS=';' read -ra p <<< "${params:-0}"
        for p in "${p[@]}"; do
            case "$p" in
            0) fg=39 bg=49 bold=0 ;;
            1) bold=1 ;;
            22) bold=0 ;;
            3[0-79] | 9[0-7]) fg="$p" ;;
            4[0-79]) bg="$p" ;;
            esac
        done
    done < <(grep -o $'\e\\[[0-9;]*m' <<< "$before")
    echo "$fg $bg $bold"
}

# Download, ZModem: DSZ runs and prints "DSZ running" below the launch screen, in LOOK.
driver_writes_in() {
    local look="$1" seen
    shift
    e2e_write_recording_driver "$E2E_DIR/c"
    e2e_start "$@" -- x
    e2e_wait_for "Shell to system"
    e2e_keys D
    e2e_wait_for "Select Protocol"
    e2e_keys A
    e2e_wait_for "DSZ running"
    seen="$(look_of "DSZ running")"
    [ "$seen" = "$look" ] || e2e_fail "the driver's text is drawn as \"$seen\", expected \"$look\" ($*)"
    e2e_release_driver_and_leave
}

driver_writes_in "97 44 0"                 # bright white on blue
driver_writes_in "39 49 1" -e NO_COLOR=1   # bright, in the terminal's colours

echo "PASS: $E2E_TEST_NAME"
