#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SIGTERM, SIGHUP, SIGINT and SIGQUIT sent to Quorel in each of its screens and while a driver
# or the shell runs: Quorel ends with 128 + the signal's number (SIGINT and SIGQUIT in the
# browser are the break key, which the browser answers itself), the terminal's settings are
# those it had before, the cursor is shown, keypad and mouse modes are off, and no child is left
# running. (In the browser the break key makes the next reading of the tree end Quorel with 1.)
# Ctrl-C and Ctrl-\ while a child has the terminal are the child's; while a driver runs (Quorel
# keeps the terminal) they, and SIGINT and SIGQUIT, ask "End the transfer?". A terminal
# that grows is repainted; one shrunk below 80 x 25 and grown back is repainted whole.
source "$(dirname "$0")/lib.sh"

e2e_setup
WORK="$E2E_DIR/c"
mkdir -p "$WORK/UP" "$WORK/DOWN"
printf 'data\n' > "$WORK/FILE.TXT"

# The driver stays until it is ended, its process id in driver.pid.
write_lingering_driver() {
    cat > "$WORK/DSZ" <<DRIVER
#!/usr/bin/env bash
echo \$\$ > $(printf %q "$E2E_DIR/driver.pid")
echo "DSZ running"
printf 'Q phase=silent silent=1\n' >&"\$QUOREL_PROGRESS"
exec sleep 600
DRIVER
    chmod +x "$WORK/DSZ"
}

write_quick_driver() {
    printf '#!/bin/sh\nexit 0\n' > "$WORK/DSZ"
    chmod +x "$WORK/DSZ"
}

signal_number() { kill -l "$1"; }
is_break() { [ "$1" = INT ] || [ "$1" = QUIT ]; }

# Brings Quorel to SCREEN; echoes nothing, fails when the screen does not come.
reach() {
    case "$1" in
    main_menu)
        e2e_write_config i 'C:\UP' 'C:\DOWN'
        e2e_start -- x
        e2e_wait_for "Shell to system" ;;
    setup_dialog)
        rm -f "$WORK/quorel.cfg"
        e2e_start -- x
        e2e_wait_for "Enter path for uploads:" ;;
    tree | file_list)
        e2e_write_config i 'C:\UP' 'C:\DOWN'
        e2e_start -- x
        e2e_open_browser
        if [ "$1" = file_list ]; then
            e2e_keys Enter
            e2e_wait_for "FILE.TXT"
        fi ;;
    driver | transfer_complete)
        e2e_write_config i 'C:\UP' 'C:\DOWN'
        if [ "$1" = driver ]; then write_lingering_driver; else write_quick_driver; fi
        rm -f "$E2E_DIR/driver.pid"
        e2e_start -- x
        e2e_wait_for "Shell to system"
        e2e_keys D
        e2e_wait_for "Select Protocol"
        e2e_keys A
        if [ "$1" = driver ]; then e2e_wait_for "$E2E_DRIVER_RUNNING"; else e2e_wait_for "Transfer Complete"; fi ;;
    shell)
        e2e_write_config i 'C:\UP' 'C:\DOWN'
        e2e_start -e COMSPEC=/bin/sh -- x
        e2e_wait_for "Shell to system"
        e2e_keys S
        e2e_wait_for 'Type "exit" to return to Quorel.' ;;
    esac
}

# SCREEN SIGNAL EXPECTED-STATUS
signal_in() {
    local screen="$1" signal="$2" expected="$3" pid child=""
    reach "$screen"
    pid="$(e2e_pid)"
    case "$screen" in
    driver) child="$(cat "$E2E_DIR/driver.pid")" ;;
    shell)
        local i
        for ((i = 0; i < 50; i++)); do
            child="$(pgrep -P "$pid" | head -1 || true)"
            [ -n "$child" ] && break
            sleep 0.1
        done
        [ -n "$child" ] || e2e_fail "the shell never started" ;;
    esac
    if is_break "$signal" && { [ "$screen" = driver ] || [ "$screen" = shell ]; }; then
        child_interrupted "$screen" "$pid" "$child" "$signal"
        return
    fi
    kill "-$signal" "$pid"
    if is_break "$signal" && { [ "$screen" = tree ] || [ "$screen" = file_list ]; }; then
        # The break key in the browser: the next reading of the tree ends the program.
        e2e_wait_signals_taken "$pid"
        if [ "$screen" = file_list ]; then
            e2e_keys Escape
            e2e_wait_for_row 0 "  Directory  Refresh!"
        fi
        e2e_keys M-r
        e2e_wait_for "Break Key Detected -- Exiting Program"
        e2e_keys Enter
    fi
    local status
    status="$(e2e_wait_exit 10)"
    [ "$status" = "$expected" ] || e2e_fail "$signal in $screen: exit status $status, expected $expected"
    e2e_expect_terminal_given_back
    [ -z "$child" ] || e2e_expect_gone "$child" "the child of $screen after $signal"
    echo "ok: $signal in $screen -> $status"
}

# Ctrl-C or Ctrl-\ while the shell has the terminal is the shell's: the terminal sends SIGINT
# or SIGQUIT to its process group, and the same signal sent to Quorel is let pass; the shell,
# an interactive one, stays until it is left with "exit". While a driver runs, the signal and
# the key ask "End the transfer?": No lets the driver go on, Yes ends it and Transfer Complete
# says so.
child_interrupted() { # SCREEN QUOREL-PID CHILD-PID SIGNAL
    kill "-$4" "$2"
    if [ "$1" = driver ]; then
        e2e_wait_for "End the transfer?"
        kill -0 "$3" 2>/dev/null || e2e_fail "SIG$4 to Quorel ended the driver without asking"
        e2e_keys N
        e2e_wait_for "$E2E_DRIVER_RUNNING"
        if e2e_screen_has "End the transfer?"; then e2e_fail "No left the question on the screen"; fi
        if [ "$4" = INT ]; then e2e_keys C-c; else e2e_keys -H 1c; fi
        e2e_wait_for "End the transfer?"
        kill -0 "$3" 2>/dev/null || e2e_fail "Ctrl-C ended the driver without asking"
        e2e_keys Y
        e2e_expect_gone "$3" "the driver after Yes"
        e2e_wait_for "Transfer Complete"
        e2e_wait_for "Ended by the user"
        e2e_keys Space
    else
        e2e_wait_signals_taken "$2"
        kill -0 "$3" 2>/dev/null || e2e_fail "SIG$4 to Quorel ended the $1"
        if [ "$4" = INT ]; then e2e_keys C-c; else e2e_keys -H 1c; fi
        # The shell took the key and goes on: it still answers (6 * 7 shows only when run).
        e2e_keys -l 'echo $((6 * 7))-after-the-key'
        e2e_keys Enter
        e2e_wait_for "42-after-the-key"
        kill -0 "$2" 2>/dev/null || e2e_fail "Quorel ended on a Ctrl-C meant for the shell"
        e2e_keys -l exit
        e2e_keys Enter
        e2e_wait_for "Shell to system"
        e2e_keys E
    fi
    e2e_expect_status 0
    e2e_expect_terminal_given_back
    echo "ok: SIG$4 and its key while the $1 runs -> 0"
}

for screen in main_menu setup_dialog tree file_list transfer_complete driver shell; do
    for signal in TERM HUP INT QUIT; do
        expected=$((128 + $(signal_number "$signal")))
        if is_break "$signal" && { [ "$screen" = tree ] || [ "$screen" = file_list ]; }; then expected=1; fi
        signal_in "$screen" "$signal" "$expected"
    done
done

# --- resizing ----------------------------------------------------------------------------------
e2e_write_config i 'C:\UP' 'C:\DOWN'
e2e_start -s 80x25 -- x
e2e_wait_for "Shell to system"
menu_row="$(e2e_row 12)"
whole_screen="$(e2e_capture)"
menu_row_shown() { [ "$(e2e_row 12 | cut -c1-80)" = "$menu_row" ]; }
screen_whole() { [ "$(e2e_capture)" = "$whole_screen" ]; }

# Grown: the screen stays whole in the top-left corner.
e2e_resize 100 30
e2e_wait_until 5 "row 12 showing the menu after growing" menu_row_shown
e2e_expect_row 1 " [Escape] to quit"

# Shrunk below 80 x 25 (the terminal cuts what it showed), then grown back: repainted whole.
e2e_resize 60 20
e2e_resize 80 25
e2e_wait_until 5 "the screen being repainted whole after shrinking and growing back" screen_whole
e2e_expect_row 1 " [Escape] to quit"
title="$(e2e_row 0)"
[[ "$title" == "Quorel v5.0"* ]] || e2e_fail "after shrinking and growing back, row 0 is \"$title\""
e2e_keys E
e2e_expect_status 0
e2e_expect_terminal_given_back
echo "ok: resizing"
