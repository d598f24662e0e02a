#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Long work reaches the terminal: while a large tree is read, the pane (not only the video
# buffer) shows " Wait " and the number of directories read so far beside it, the menu bar
# and the tree window already drawn; and again during Refresh!, over the old tree.
source "$(dirname "$0")/lib.sh"

e2e_setup
WORK="$E2E_DIR/c"
mkdir -p "$WORK/UP"
e2e_write_config i 'C:\UP' 'C:\UP'
# About 140,000 directories: a tree that takes a while to read even on a fast machine.
(cd "$WORK" && mkdir -p {a..z}{a..z}{a..z}/{0..7})

# Row N of the pane begins with TEXT.
expect_row_starts() {
    local actual
    actual="$(e2e_row "$1")"
    [[ "$actual" == "$2"* ]] || e2e_fail "row $1 is \"$actual\", expected it to begin with \"$2\""
}

# Waits until " Wait " and its count are gone from row 1 (the scroll bar may stand at its end).
wait_for_tree() {
    local i row
    for ((i = 0; i < 1200; i++)); do
        row="$(e2e_row 1 2>/dev/null)" || row=""
        row="${row%■}"
        if [ -z "${row// /}" ] && e2e_screen_has "├──AAA"; then return 0; fi
        sleep 0.1
    done
    e2e_fail "the tree was not drawn"
}

# Polls row 1 of the pane until it shows " Wait " and a count; prints the count.
wait_for_count() {
    local i row
    for ((i = 0; i < 1000; i++)); do
        row="$(e2e_row 1 2>/dev/null)" || row=""
        if [[ "$row" =~ ^\ Wait\ \ ([0-9][0-9,]*)(\ |$) ]]; then
            echo "${BASH_REMATCH[1]}"
            return 0
        fi
        sleep 0.01
    done
    return 1
}

e2e_start -- d
e2e_wait_for "38400"
e2e_keys 3
e2e_wait_for "       2        "
e2e_keys 2
e2e_ask_for_browser
count="$(wait_for_count)" || e2e_fail "no \" Wait \" with a count on the terminal while the tree was read"
e2e_expect_row 0 "  Directory  Refresh!"
later="$(wait_for_count)" || later=""
[ -z "$later" ] || [ "${later//,/}" -ge "${count//,/}" ] || e2e_fail "the count went back from $count to $later"
wait_for_tree
expect_row_starts 2 "   \\  "
expect_row_starts 3 "   ├──AAA  "

# Refresh!: the old tree stays beneath while the new one is read.
e2e_keys M-r
count="$(wait_for_count)" || e2e_fail "no \" Wait \" with a count on the terminal during Refresh!"
expect_row_starts 3 "   ├──AAA  "
wait_for_tree

# Ctrl-C is the break key: during a scan it ends the program with its message.
e2e_keys M-r
wait_for_count >/dev/null || e2e_fail "no \" Wait \" with a count before the break"
e2e_keys C-c
e2e_wait_for "Break Key Detected -- Exiting Program" 20
e2e_keys Enter
e2e_wait_exit 20 >/dev/null
e2e_expect_terminal_restored
echo "PASS: $E2E_TEST_NAME"
