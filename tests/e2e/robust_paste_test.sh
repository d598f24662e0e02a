#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A paste far longer than any field, into the file-name input: Quorel takes every byte (the
# field holds what fits and refuses the rest), and keys typed after it still count at once.
# Pasted are 64 KiB and 1 MiB, letters mixed with arrow-key sequences, so that reads of the
# terminal end in the middle of a sequence too.
source "$(dirname "$0")/lib.sh"

e2e_setup
mkdir -p "$E2E_DIR/c/UP" "$E2E_DIR/c/DOWN"

# SIZE bytes of "x" and the Down key's sequence, over and over.
paste_file() { # SIZE FILE
    local bytes
    bytes="$(printf 'xxxxxxxxxxxx\033[B')"
    while [ "${#bytes}" -lt "$1" ]; do bytes="$bytes$bytes"; done
    printf '%s' "${bytes:0:$1}" > "$2"
}

for size in 65536 1048576; do
    e2e_write_config i 'C:\UP' 'C:\DOWN'
    e2e_start -- x
    e2e_wait_for "Shell to system"
    e2e_keys U
    e2e_wait_for "Select Protocol"
    e2e_keys A
    e2e_wait_for "Enter filename:"
    row="$(e2e_capture | grep -n "Enter filename:" | head -1 | cut -d: -f1)"
    row=$((row - 1))

    paste_file "$size" "$E2E_DIR/paste"
    tmux -L "$E2E_SOCKET" load-buffer -b big "$E2E_DIR/paste"
    tmux -L "$E2E_SOCKET" paste-buffer -d -b big -t e2e
    # Once the paste is taken, keys count again: four Backspaces and a new end of the name.
    e2e_keys BSpace BSpace BSpace BSpace
    e2e_keys -l END
    e2e_wait_for "xxEND" 60
    [[ "$(e2e_row "$row")" == *"Enter filename:"*xxxxxxxxEND* ]] ||
        e2e_fail "after the paste of $size bytes the field is \"$(e2e_row "$row")\""
    kill -0 "$(e2e_pid)" || e2e_fail "Quorel ended on a paste of $size bytes"
    e2e_stop_server
    echo "ok: a paste of $size bytes, then keys"
done
