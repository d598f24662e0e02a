#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The file browser in a real terminal as the way to name an upload: an empty file name opens
# the tree, Enter on a directory its file list, the menu bar sorts it, and Enter on a file
# hands the driver that file's directory and name on the current drive.
source "$(dirname "$0")/lib.sh"

e2e_setup
WORK="$E2E_DIR/c"
DEEP="$WORK/PROJECTS/QUARTERS/ARCHIVE1/RELEASE2"
mkdir -p "$WORK/UP" "$WORK/DOWN" "$DEEP" "$WORK/.hidden"
e2e_write_config i 'C:\UP' 'C:\DOWN'
# Sizes in neither name nor directory order, so only a sort by size puts BIG.BIN first.
head -c 100 /dev/zero > "$DEEP/A.ZIP"
head -c 70000 /dev/zero > "$DEEP/BIG.BIN"
head -c 2048 /dev/zero > "$DEEP/MID.TXT"
chmod a-w "$DEEP/A.ZIP"
touch -d '2024-03-05 14:30:20' "$DEEP"/*
printf 'root\n' > "$WORK/ROOT.TXT"
e2e_write_recording_driver "$WORK"

# Local mode at 38400 bps on port 2, Upload with ZModem, Enter on the empty file name: the
# tree of drive C:.
open_browser() {
    e2e_start -- d
    e2e_wait_for "38400"
    e2e_keys 3
    e2e_wait_for "       2        "
    e2e_keys 2
    e2e_open_browser
    e2e_wait_for "└──UP"
    e2e_expect_row 0 "  Directory  Refresh!"
    e2e_expect_row 1 ""
    e2e_expect_row 2 "   \\"
    e2e_expect_row 3 "   ├──DOWN"
    e2e_expect_row 4 "   ├──PROJECTS"
    e2e_expect_row 5 "   │  └──QUARTERS"
    e2e_expect_row 6 "   │     └──ARCHIVE1"
    e2e_expect_row 7 "   │        └──RELEASE2"
    e2e_expect_row 8 "   └──UP"
    e2e_expect_row 9 ""
}

# Waits until the open file list over the tree shows TITLE on screen row 3 and then, from row
# 4 on, the given rows, each as the tree's part (columns 0 to 27, blanks included) and the 44-character line.
expect_file_list() {
    local title="$1" row=4 tree line
    shift
    e2e_wait_for_row 3 "   ├──DOWN                  $title"
    while [ $# -gt 1 ]; do
        tree="$1" line="$2"
        shift 2
        e2e_wait_for_row "$row" "$(printf '%s│ %-44s│' "$tree" "$line")"
        row=$((row + 1))
    done
}

pick_largest_file_of_a_deep_directory() {
    open_browser
    e2e_keys Down Down Down Down Down Enter
    e2e_wait_for "BIG.BIN"
    local title="╒══\\PROJECTS\\QUARTERS\\ARCHIVE1\\RELEASE2\\*.*═══╕"
    local tree1="   ├──PROJECTS              " tree2="   │  └──QUARTERS           " tree3="   │     └──ARCHIVE1        "
    # By name when it opens; the read-only file shows R; years from 2000 on show two digits.
    expect_file_list "$title" \
        "$tree1" "A.ZIP             100 03-05-24 14:30:20 R   " \
        "$tree2" "BIG.BIN         70000 03-05-24 14:30:20     " \
        "$tree3" "MID.TXT          2048 03-05-24 14:30:20     "

    # Alt+S opens Sort; "by Size" is its third item.
    e2e_keys M-s
    e2e_wait_for "by Extension"
    e2e_keys Down Down Enter
    expect_file_list "$title" \
        "$tree1" "A.ZIP             100 03-05-24 14:30:20 R   " \
        "$tree2" "MID.TXT          2048 03-05-24 14:30:20     " \
        "$tree3" "BIG.BIN         70000 03-05-24 14:30:20     "

    # Slash opens the bar at File; Right goes to Sort, R is "Reverse Sort".
    e2e_keys /
    e2e_wait_for "Delete"
    e2e_keys Right
    e2e_wait_for "Reverse Sort"
    e2e_keys R
    expect_file_list "$title" \
        "$tree1" "BIG.BIN         70000 03-05-24 14:30:20     " \
        "$tree2" "MID.TXT          2048 03-05-24 14:30:20     " \
        "$tree3" "A.ZIP             100 03-05-24 14:30:20 R   "

    # Enter picks the highlighted line, the first one after a re-read.
    e2e_keys Enter
    e2e_wait_for "$E2E_DRIVER_RUNNING"
    e2e_expect_row 3 "    Protocol: ZModem"
    # The command line wraps at the screen's right edge; the transfer window stands from row 6.
    e2e_expect_row 4 "Command line: DSZ port 2 speed 38400 sz \\PROJECTS\\QUARTERS\\ARCHIVE1\\RELEASE2\\BIG"
    e2e_expect_row 5 ".BIN"
    e2e_expect_row 6 "    Upload with ZModem"
    e2e_expect_driver_arguments port 2 speed 38400 sz '\PROJECTS\QUARTERS\ARCHIVE1\RELEASE2\BIG.BIN'
    e2e_release_driver_and_leave
}

# A file of the root: the upload path becomes empty and the driver gets a backslash and the
# name.
pick_file_of_the_root() {
    e2e_write_recording_driver "$WORK"
    open_browser
    e2e_keys Enter
    e2e_wait_for "ROOT.TXT"
    e2e_keys End Enter
    e2e_wait_for "$E2E_DRIVER_RUNNING"
    e2e_expect_row 4 "Command line: DSZ port 2 speed 38400 sz \\ROOT.TXT"
    e2e_expect_driver_arguments port 2 speed 38400 sz '\ROOT.TXT'
    e2e_release_driver
    e2e_wait_for "Transfer Complete"
    e2e_keys x
    e2e_expect_status 0
}

# Esc in the tree quits the browser, and without a file Quorel ends with 3.
quit_the_tree() {
    e2e_write_recording_driver "$WORK"
    open_browser
    e2e_keys Escape
    e2e_expect_status 3
    [ ! -e "$E2E_DRIVER_ARGS" ] || e2e_fail "a driver ran after the browser was left without a file"
    e2e_expect_terminal_restored
    e2e_expect_quiet_stderr
}

pick_largest_file_of_a_deep_directory
pick_file_of_the_root
quit_the_tree
echo "PASS: $E2E_TEST_NAME"
