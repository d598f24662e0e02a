#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Job control under an interactive shell. SIGTSTP stops Quorel with the terminal as it was
# before (cursor shown, keypad and mouse modes off), also while `bg` lets it go on; `fg` gives
# it back to Quorel, which takes its modes again and repaints the whole screen, even after the
# shell cleared it. Ctrl-Z while a driver runs (Quorel keeps the terminal and draws the
# transfer window) stops the driver and Quorel as one job, and `fg` lets both go on, with the
# launch screen and the window drawn again.
source "$(dirname "$0")/lib.sh"

e2e_setup
WORK="$E2E_DIR/c"
mkdir -p "$WORK/UP" "$WORK/DOWN"
e2e_write_config i 'C:\UP' 'C:\DOWN'

cat > "$WORK/DSZ" <<DRIVER
#!/usr/bin/env bash
echo "DSZ running"
printf 'Q phase=silent silent=1\n' >&"\$QUOREL_PROGRESS"
while [ ! -e $(printf %q "$E2E_DIR/driver.quit") ]; do sleep 0.1; done
DRIVER
chmod +x "$WORK/DSZ"

tmux_() { tmux -L "$E2E_SOCKET" "$@"; }
state_of() { ps -o stat= -p "$1" | cut -c1; }

# Waits until process PID is in state STATE (T stopped, S or R running).
wait_state() { # PID STATE WHAT
    local i
    for ((i = 0; i < 50; i++)); do
        [[ "$(state_of "$1")" == ["$2"] ]] && return 0
        sleep 0.1
    done
    e2e_fail "$3: process $1 is in state $(state_of "$1"), expected $2"
}

# An interactive shell in the pane, which starts Quorel as a job of its own.
start_under_shell() {
    E2E_RUN=$((E2E_RUN + 1))
    local run
    run="$(e2e_run_dir)"
    mkdir -p "$run"
    e2e_idle_line # even `quorel x` needs a port that is there
    tmux_ -f "$E2E_DIR/tmux.conf" new-session -d -s e2e -x 80 -y 25 \
        "env -i PATH=$(printf %q "$PATH") HOME=$(printf %q "$E2E_DIR") HISTFILE=/dev/null TERM=xterm-256color LANG=C.UTF-8 PS1='$ ' bash --norc --noprofile -i"
    e2e_wait_for '$'
    e2e_keys -l "cd $(printf %q "$WORK") && export QUOREL_DRIVES=$(printf %q "C=$WORK") QUOREL_COM1=$(printf %q "$E2E_DIR/idle-line") QUOREL_COM2= QUOREL_LOCK_DIR=$(printf %q "$E2E_DIR/idle-locks") && stty -g > $(printf %q "$run/stty.before") && $(printf %q "$QUOREL_BIN") x 2> $(printf %q "$run/stderr")"
    e2e_keys Enter
    e2e_wait_for "Shell to system"
    local shell i
    shell="$(tmux_ display -p -t e2e '#{pane_pid}')"
    for ((i = 0; i < 50; i++)); do
        QUOREL_PID="$(pgrep -P "$shell" | head -1 || true)"
        [ -n "$QUOREL_PID" ] && break
        sleep 0.1
    done
    [ -n "$QUOREL_PID" ] || e2e_fail "Quorel's process was not found under the shell"
}

# `fg` for the stopped Quorel, after the shell command BEFORE if given; its status is the one
# Quorel ends with, noted as e2e_start does.
bring_back() {
    local run before=${1:+$1; }
    run="$(e2e_run_dir)"
    e2e_keys -l "${before}fg; echo \$? > $(printf %q "$run/status.partial"); stty -g > $(printf %q "$run/stty.after"); mv $(printf %q "$run/status.partial") $(printf %q "$run/status")"
    e2e_keys Enter
}

# --- SIGTSTP in the main menu ---------------------------------------------------------------
start_under_shell
menu="$(e2e_capture)"
in_program="$(e2e_terminal_flags)"
[ "$in_program" = "0 1 1" ] || e2e_fail "in the main menu the flags are \"$in_program\", expected \"0 1 1\""

kill -TSTP "$QUOREL_PID"
wait_state "$QUOREL_PID" T "after SIGTSTP"
e2e_wait_for "Stopped"
stopped="$(e2e_terminal_flags)"
[ "$stopped" = "1 0 0" ] || e2e_fail "while stopped, cursor, keypad and mouse flags are \"$stopped\", expected \"1 0 0\""

# The shell clears the screen and lets Quorel go on in the background: Quorel takes neither
# the terminal's modes nor draws. Then `fg` brings it back, and it sends all of its screen again.
e2e_keys -l clear
e2e_keys Enter
sleep 0.3
e2e_keys -l bg
e2e_keys Enter
sleep 0.5
[ "$(e2e_terminal_flags)" = "1 0 0" ] || e2e_fail "in the background the flags are \"$(e2e_terminal_flags)\", expected \"1 0 0\""
e2e_screen_has "Shell to system" && e2e_fail "Quorel drew its screen from the background"
bring_back
wait_state "$QUOREL_PID" SR "after fg"
menu_repainted() { [ "$(e2e_capture)" = "$menu" ]; }
e2e_wait_until 15 "the main menu repainted whole after fg" menu_repainted
[ "$(e2e_terminal_flags)" = "$in_program" ] || e2e_fail "after fg the flags are \"$(e2e_terminal_flags)\", expected \"$in_program\""

# Quorel's keys work again, and its end gives the terminal back as it was.
e2e_keys E
e2e_expect_status 0
e2e_expect_terminal_given_back
echo "ok: SIGTSTP and fg in the main menu"

# --- fg for a Quorel that runs in the background ----------------------------------------------
# One line for the shell, read whole while Quorel is stopped: `bg` lets it go on, and no key
# reaches the terminal while it runs in the background, so nothing stops it there. The shell's
# `fg` sends no SIGCONT to a job that runs: Quorel finds for itself that it has the terminal
# again, takes its modes and sends its whole screen.
e2e_stop_server
start_under_shell
menu="$(e2e_capture)"
kill -TSTP "$QUOREL_PID"
wait_state "$QUOREL_PID" T "after SIGTSTP"
e2e_wait_for "Stopped"
bring_back "clear; bg; sleep 1"
wait_until_foreground() { [ "$(ps -o tpgid= -p "$QUOREL_PID" | tr -d ' ')" = "$(ps -o pgid= -p "$QUOREL_PID" | tr -d ' ')" ]; }
e2e_wait_until 15 "Quorel's group in the terminal's foreground after bg and fg" wait_until_foreground
e2e_wait_until 15 "the main menu repainted whole after fg of a running Quorel" menu_repainted
[ "$(e2e_terminal_flags)" = "$in_program" ] || e2e_fail "after fg of a running Quorel the flags are \"$(e2e_terminal_flags)\", expected \"$in_program\""
e2e_keys E
e2e_expect_status 0
e2e_expect_terminal_given_back
echo "ok: fg for Quorel running in the background"

# --- Ctrl-Z while the driver runs -----------------------------------------------------------
rm -f "$E2E_DIR/driver.quit"
e2e_stop_server
start_under_shell
e2e_keys D
e2e_wait_for "Select Protocol"
e2e_keys A
e2e_wait_for "$E2E_DRIVER_RUNNING"
driver="$(pgrep -P "$QUOREL_PID" | head -1)"
[ -n "$driver" ] || e2e_fail "the driver was not found"

e2e_keys C-z
wait_state "$driver" T "the driver after Ctrl-Z"
wait_state "$QUOREL_PID" T "Quorel after Ctrl-Z in the driver"
e2e_wait_for "Stopped"
bring_back
wait_state "$driver" SR "the driver after fg"
wait_state "$QUOREL_PID" SR "Quorel after fg"
# Quorel keeps the terminal: its group is the foreground one, the driver's is not.
[ "$(ps -o tpgid= -p "$driver" | tr -d ' ')" = "$(ps -o pgid= -p "$QUOREL_PID" | tr -d ' ')" ] ||
    e2e_fail "after fg Quorel does not have the terminal"
# The whole screen is drawn again over what the shell wrote: the launch screen and the window.
e2e_wait_for_row 3 "    Protocol: ZModem"
e2e_wait_for "$E2E_DRIVER_RUNNING"
e2e_screen_has "Stopped" && e2e_fail "the shell's text is left on the screen after fg"
touch "$E2E_DIR/driver.quit"
e2e_wait_for "Transfer Complete"
e2e_keys Space
e2e_expect_status 0
e2e_expect_terminal_restored
echo "ok: Ctrl-Z and fg while the driver runs"
