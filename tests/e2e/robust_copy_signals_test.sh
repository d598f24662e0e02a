#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The browser's Copy of a 5 TiB sparse file, ended while it runs: SIGTERM and SIGHUP end
# Quorel with 128 + the signal's number, a closed terminal ends it too, and Esc, Ctrl-C or
# SIGINT end the copy but not Quorel. Every time the terminal is given back (where it still
# exists) and nothing of the copy is left in the destination, named or hidden. The file list
# shows the size in M with the line's attribute letters in place.
source "$(dirname "$0")/lib.sh"

e2e_setup
WORK="$E2E_DIR/c"
mkdir -p "$WORK/UP" "$WORK/DOWN"
truncate -s 5T "$WORK/BIG.IMG"
chmod 444 "$WORK/BIG.IMG"

# Whether Quorel (PID) has a file of the destination open: the copy is being written.
copying() { ls -l "/proc/$1/fd" 2>/dev/null | grep -qF -- "$WORK/DOWN/"; }

expect_nothing_left() { # WHAT
    local left
    left="$(ls -A "$WORK/DOWN")"
    [ -z "$left" ] || e2e_fail "$1: the destination holds \"$left\""
}

# Opens the file list of the drive's root and starts copying BIG.IMG into \DOWN; sets `pid`
# to Quorel's process id once the copy is being written.
start_copy() {
    e2e_write_config i 'C:\UP' 'C:\DOWN'
    e2e_start -- x
    e2e_open_browser
    e2e_keys Enter
    e2e_wait_for "BIG.IMG"
    local line
    line="$(e2e_capture | grep -F 'BIG.IMG' | head -1)"
    [[ "$line" == *"BIG.IMG      5242880M "*" R   │"* ]] ||
        e2e_fail "the file line of a 5 TiB read-only file is \"$line\""
    e2e_keys M-f
    e2e_wait_for "Copy"
    e2e_keys c
    e2e_wait_for "Copy to?"
    e2e_keys -l 'C:\DOWN'
    e2e_keys Enter
    pid="$(e2e_pid)"
    e2e_wait_until 10 "the copy starting to write" copying "$pid"
}

# SIGTERM, SIGHUP and a closed terminal end Quorel.
for ending in TERM HUP closed; do
    start_copy
    if [ "$ending" = closed ]; then
        e2e_stop_server
        e2e_expect_gone "$pid" "Quorel after the terminal closed during a copy" 10
    else
        kill "-$ending" "$pid"
        status="$(e2e_wait_exit 10)"
        expected=$((128 + $(kill -l "$ending")))
        [ "$status" = "$expected" ] || e2e_fail "SIG$ending during a copy: exit status $status, expected $expected"
        e2e_expect_terminal_given_back
    fi
    expect_nothing_left "$ending during a copy"
    e2e_pass "$ending during a copy leaves nothing"
done

# Esc, Ctrl-C and SIGINT end the copy and Quorel goes on.
for stop in Escape C-c INT; do
    start_copy
    if [ "$stop" = INT ]; then kill -INT "$pid"; else e2e_keys "$stop"; fi
    e2e_wait_for "Copy stopped - C:\\DOWN\\BIG.IMG"
    e2e_wait_for "Press a key to continue..."
    e2e_screen_has "The partial copy was removed" || e2e_fail "$stop: the removal is not said"
    e2e_screen_has "0 file(s) copied" || e2e_fail "$stop: the count is not said"
    expect_nothing_left "$stop during a copy"
    kill -0 "$pid" 2>/dev/null || e2e_fail "$stop during a copy ended Quorel"
    e2e_keys Space
    e2e_wait_for "BIG.IMG"
    kill -TERM "$pid"
    status="$(e2e_wait_exit 10)"
    [ "$status" = 143 ] || e2e_fail "SIGTERM after a stopped copy: exit status $status"
    e2e_expect_terminal_given_back
    expect_nothing_left "$stop, then SIGTERM"
    e2e_pass "$stop ends the copy, not Quorel"
done
e2e_done 6
