#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A first run in a real terminal: with no usable quorel.cfg in the working directory the setup
# dialog asks for both paths and the protocols, writes the file byte for byte, and the main
# menu follows with what was entered.
source "$(dirname "$0")/lib.sh"

e2e_setup
# Drive C: is the scratch directory; Quorel runs in its empty subdirectory C:\C, and the two
# transfer directories lie elsewhere on the drive.
WORK="$E2E_DIR/c"
mkdir -p "$WORK" "$E2E_DIR/uploads" "$E2E_DIR/incoming"

BOX_TOP="            ╔══════════════════════════════════════════════════════╗"
BOX_BOTTOM="            ╚══════════════════════════════════════════════════════╝"

# The prompts end in column 38; the entry starts in column 40.
UPLOAD_PROMPT="   Enter path for uploads:"
DOWNLOAD_PROMPT="      Enter download path:"

# The setup box row that holds TEXT from column 13 on, framed in columns 12 and 67.
box_row() { printf '            ║%-54s║' "$1"; }

# Types TEXT after PROMPT on box row ROW; it is echoed from column 40 on.
type_entry() {
    local row="$1" prompt="$2" text="$3"
    e2e_keys -l "$text"
    e2e_wait_for_row "$row" "$(box_row "$prompt $text")"
    e2e_keys Enter
}

first_run() {
    e2e_start -e "QUOREL_DRIVES=C=$E2E_DIR" -- x
    e2e_wait_for "Enter path for uploads:"
    e2e_expect_row 7 ""
    e2e_expect_row 8 "$BOX_TOP"
    e2e_expect_row 9 "$(box_row "$UPLOAD_PROMPT")"
    e2e_expect_row 11 "$BOX_BOTTOM"

    # A directory that does not exist is refused and asked again.
    type_entry 9 "$UPLOAD_PROMPT" '\nope'
    e2e_wait_for "Invalid path:"
    e2e_expect_row 7 "            Invalid path: C:\\nope"
    e2e_expect_row 9 "$(box_row "$UPLOAD_PROMPT")"
    # A leading backslash gets the current drive; the trailing one is taken off.
    type_entry 9 "$UPLOAD_PROMPT" '\uploads\'
    e2e_wait_for "Enter download path:"
    e2e_expect_row 7 ""
    e2e_expect_row 9 "$(box_row "      Your upload path is: C:\\uploads")"
    e2e_expect_row 10 "$(box_row "$DOWNLOAD_PROMPT")"

    # No drive Q:.
    type_entry 10 "$DOWNLOAD_PROMPT" 'Q:'
    e2e_wait_for "Invalid drive"
    e2e_expect_row 7 "            Invalid drive"
    # A drive and a name without backslash gets one after the colon.
    type_entry 10 "$DOWNLOAD_PROMPT" 'C:incoming'

    e2e_wait_for "Select protocols you want to implement:"
    e2e_expect_row 6 "                  Select protocols you want to implement:"
    e2e_expect_row 8 "              ║  A)  All protocols listed                         ║"
    e2e_expect_row 19 "              ║  Q)  Quit                                         ║"
    # ZModem, CModem, ZModem again (kept once), then Quit.
    e2e_keys 9
    e2e_wait_for "              ZModem"
    e2e_keys 1
    e2e_wait_for "              CModem"
    e2e_keys 9
    e2e_keys q
    e2e_wait_for "Shell to system"
}

expect_written_file() {
    local expected="$E2E_DIR/expected.cfg"
    printf 'Quorel protocol configuration file\0320500ia\nC:\\uploads\nC:\\incoming\n' > "$expected"
    cmp "$expected" "$WORK/quorel.cfg" >&2 ||
        e2e_fail "quorel.cfg holds $(od -c "$WORK/quorel.cfg" | head -8)"
    local left
    left="$(ls -A "$WORK")"
    [ "$left" = "quorel.cfg" ] || e2e_fail "the working directory holds \"$left\", not quorel.cfg alone"
}

# The main menu runs on what was just written: the two paths, and the protocols in the order
# chosen.
expect_main_menu_with_new_settings() {
    e2e_expect_row 4 "                    │  Upload path: C:\\uploads              │"
    e2e_expect_row 5 "                    │Download path: C:\\incoming             │"
    e2e_keys U
    e2e_wait_for "Select Protocol"
    e2e_expect_row 10 "                           │ A)   ZModem         │"
    e2e_expect_row 11 "                           │ B)   CModem         │"
    e2e_expect_row 12 "                           │ X) Change paths     │"
    e2e_keys Escape
    e2e_wait_for "Shell to system"
    e2e_keys Escape
    e2e_expect_status 0
    e2e_expect_terminal_restored
    e2e_expect_quiet_stderr
}

# No file at all, a file of another version, and one too short to hold a version: each gets
# the setup and is replaced by the new file.
for old in none other-version short; do
    rm -f "$WORK/quorel.cfg"
    case "$old" in
    other-version) printf 'Quorel protocol configuration file\0320400hi\nC:\\\nC:\\\n' > "$WORK/quorel.cfg" ;;
    short) printf 'Quorel protocol configuration file\0320' > "$WORK/quorel.cfg" ;;
    esac
    first_run
    expect_written_file
    expect_main_menu_with_new_settings
done
echo "PASS: $E2E_TEST_NAME"
