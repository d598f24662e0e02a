# SPDX-License-Identifier: MIT
# Helpers for end-to-end tests: the built Quorel in a tmux pane of its own (80 x 25 unless a
# test asks for another size), driven with keys, its screen captured and its exit status read.
# Every test gets its own tmux server (-L) and scratch directory, so tests run side by side.
#
#   source "$(dirname "$0")/lib.sh"
#   e2e_setup                          # scratch dir in $E2E_DIR; cleanup on exit
#   e2e_start [-s COLSxROWS] [-e NAME=VALUE]... -- ARGS...
#   e2e_wait_for "text" [seconds]      # bounded polling; fails with a capture of the pane
#   e2e_keys Escape                    # tmux send-keys
#   e2e_wait_exit [seconds]            # prints the exit status
#   e2e_capture / e2e_row N / e2e_screen_has "text" / e2e_fail "why"
#   e2e_pass "case"                    # one case passed, counted
#   e2e_done N                         # N cases were to pass: prints "NAME: N passed, 0 failed"

set -euo pipefail

: "${QUOREL_BIN:?QUOREL_BIN must name the quorel program to test}"

source "$(dirname -- "${BASH_SOURCE[0]}")/../drivers/own_child.bash"

E2E_DIR=""
E2E_SOCKET=""
E2E_RUN=0 # number of the current start, so one test can start Quorel several times
E2E_TEST_NAME="$(basename "${0%.sh}")"
E2E_PASSED=0 # cases passed so far, counted by e2e_pass

e2e_cleanup() {
    if [ -n "$E2E_SOCKET" ]; then tmux -L "$E2E_SOCKET" kill-server 2>/dev/null || true; fi
    if [ -n "$E2E_IDLE_LINE_PID" ]; then kill_own_child "$E2E_IDLE_LINE_PID"; fi
    if [ -n "$E2E_DIR" ]; then rm -rf "$E2E_DIR"; fi
}

e2e_setup() {
    E2E_DIR="$(mktemp -d "${TMPDIR:-/tmp}/quorel-e2e.XXXXXX")"
    E2E_SOCKET="quorel-e2e-$$-$RANDOM"
    trap e2e_cleanup EXIT
    cat > "$E2E_DIR/tmux.conf" <<'CONF'
set -g status off
set -g default-terminal "xterm-256color"
set -g history-limit 0
CONF
}

# The files of the current start.
e2e_run_dir() { echo "$E2E_DIR/run$E2E_RUN"; }

e2e_fail() {
    echo "FAIL ($E2E_TEST_NAME): $*" >&2
    if [ -n "$E2E_SOCKET" ] && tmux -L "$E2E_SOCKET" has-session 2>/dev/null; then
        echo "--- the pane ---" >&2
        e2e_capture >&2 || true
        echo "----------------" >&2
    fi
    local err
    err="$(e2e_run_dir)/stderr"
    if [ -s "$err" ]; then
        echo "--- standard error ---" >&2
        cat "$err" >&2
    fi
    echo "$E2E_TEST_NAME: $E2E_PASSED passed, 1 failed" >&2
    exit 1
}

# A case of the test passed (call it in the test's own shell, not in a subshell).
e2e_pass() {
    E2E_PASSED=$((E2E_PASSED + 1))
    echo "ok: $*"
}

# The end of a test that has PLANNED cases: fails when another number passed (a case that was
# skipped without a word), else prints the count.
e2e_done() {
    local planned="$1"
    [ "$E2E_PASSED" = "$planned" ] || e2e_fail "$E2E_PASSED cases passed where $planned were planned"
    echo "$E2E_TEST_NAME: $E2E_PASSED passed, 0 failed"
}

# Starts Quorel with ARGS in the scratch directory ($E2E_DIR/c, made if missing), with
# QUOREL_DRIVES="C=$E2E_DIR/c" unless given. The pane's terminal settings are saved before
# and after the run (stty.before, stty.after), the exit status goes to `status`, standard error
# to `stderr`, and Quorel's process id to `pid`.
e2e_start() {
    local size="80x25"
    local -a env_args=()
    while [ $# -gt 0 ]; do
        case "$1" in
        -s) size="$2"; shift 2 ;;
        -e) env_args+=("$2"); shift 2 ;;
        --) shift; break ;;
        *) break ;;
        esac
    done
    if [[ " ${env_args[*]} " != *" QUOREL_COM"[12]=* ]]; then
        e2e_idle_line
        env_args=("QUOREL_COM1=$E2E_DIR/idle-line" "QUOREL_COM2=" "${env_args[@]}")
    fi
    # Lock files in a directory of the test's own unless the test names one: a lock another
    # program left in the shared one for an earlier device of the same number (a pseudo-terminal
    # number is soon given again) would make the line "in use".
    if [[ " ${env_args[*]} " != *" QUOREL_LOCK_DIR="* ]]; then
        mkdir -p "$E2E_DIR/own-locks"
        env_args=("QUOREL_LOCK_DIR=$E2E_DIR/own-locks" "${env_args[@]}")
    fi
    e2e_stop_server
    E2E_RUN=$((E2E_RUN + 1))
    local run
    run="$(e2e_run_dir)"
    mkdir -p "$run" "$E2E_DIR/c"
    {
        echo '#!/usr/bin/env bash'
        printf 'cd %q\n' "$E2E_DIR/c"
        printf 'export TERM=xterm-256color LANG=C.UTF-8 QUOREL_DRIVES=%q\n' "C=$E2E_DIR/c"
        # Only the drivers a test puts in place: never those of an installed Quorel.
        printf 'export QUOREL_DRIVER_DIR=\n'
        printf 'unset LC_ALL LC_CTYPE NO_COLOR\n'
        local assignment
        for assignment in "${env_args[@]}"; do printf 'export %q\n' "$assignment"; done
        printf 'stty -g > %q\n' "$run/stty.before"
        printf 'bash -c %q _ ' 'echo $$ > "$1"; shift; exec "$@"'
        printf '%q ' "$run/pid" "$QUOREL_BIN" "$@"
        printf '2> %q\n' "$run/stderr"
        printf 'echo $? > %q\n' "$run/status.partial"
        printf 'stty -g > %q\n' "$run/stty.after"
        printf 'mv %q %q\n' "$run/status.partial" "$run/status"
        # The pane stays, showing what Quorel left on it, until the test ends.
        printf 'exec sleep 100000\n'
    } > "$run/run.sh"
    tmux -L "$E2E_SOCKET" -f "$E2E_DIR/tmux.conf" new-session -d -s e2e -x "${size%x*}" -y "${size#*x}" \
        "bash $(printf %q "$run/run.sh")"
}

# A line for the runs that name no device: a pseudo-terminal (no carrier) as COM1, since even
# `quorel x` refuses to start with neither port there. Made once a test, on first need.
E2E_IDLE_LINE_PID=""
e2e_idle_line() {
    if [ -z "$E2E_IDLE_LINE_PID" ]; then
        command -v socat >/dev/null || e2e_fail "socat is needed for this test"
        socat pty,raw,echo=0,link="$E2E_DIR/idle-line" pty,raw,echo=0,link="$E2E_DIR/idle-peer" 2>/dev/null &
        E2E_IDLE_LINE_PID=$!
        mkdir -p "$E2E_DIR/idle-locks"
        for _ in $(seq 50); do [ -e "$E2E_DIR/idle-line" ] && break; sleep 0.1; done
        [ -e "$E2E_DIR/idle-line" ] || e2e_fail "socat made no pseudo-terminal for the idle line"
    fi
}

# Ends the test's tmux server and waits (at most 10 s) until its process has ended: a server
# still shutting down takes the next client's connection on the same socket and closes it at
# once, so a new-session sent meanwhile fails with "server exited unexpectedly".
e2e_stop_server() {
    local pid started
    pid="$(tmux -L "$E2E_SOCKET" display -p '#{pid}' 2>/dev/null)" || return 0
    started="$(e2e_process_start "$pid")"
    tmux -L "$E2E_SOCKET" kill-server 2>/dev/null || true
    [ -n "$started" ] || return 0
    e2e_wait_until 10 "the tmux server (process $pid) ending" e2e_process_ended "$pid" "$started"
}

# When process PID started (in clock ticks since boot), or nothing once it is gone or a zombie
# (its descriptors, the server's socket among them, closed): with the start, a process id
# given again to another process is not taken for the one that was meant.
e2e_process_start() {
    local -a fields
    read -r -a fields <<<"$(process_stat "$1")"
    [ "${fields[0]:-Z}" != Z ] || return 0
    echo "${fields[19]}"
}

# Whether process PID, started at STARTED, has ended.
e2e_process_ended() { [ "$(e2e_process_start "$1")" != "$2" ]; }

e2e_capture() { tmux -L "$E2E_SOCKET" capture-pane -p -t e2e; }

# Row N (from 0) of the pane.
e2e_row() { e2e_capture | sed -n "$(($1 + 1))p"; }

e2e_keys() { tmux -L "$E2E_SOCKET" send-keys -t e2e "$@"; }

# Whether the pane shows TEXT (a fixed string) now.
e2e_screen_has() {
    local screen
    screen="$(e2e_capture 2>/dev/null)" || return 1
    [[ "$screen" == *"$1"* ]]
}

# Waits until the pane shows TEXT (a fixed string), for at most SECONDS (default 10).
e2e_wait_for() {
    local text="$1" seconds="${2:-10}" i
    for ((i = 0; i < seconds * 10; i++)); do
        if e2e_screen_has "$text"; then return 0; fi
        sleep 0.1
    done
    e2e_fail "the screen never showed \"$text\" within ${seconds}s"
}

# Waits for Quorel to end, for at most SECONDS (default 10), and prints its exit status.
e2e_wait_exit() {
    local seconds="${1:-10}" i status_file
    status_file="$(e2e_run_dir)/status"
    for ((i = 0; i < seconds * 10; i++)); do
        if [ -f "$status_file" ]; then
            cat "$status_file"
            return 0
        fi
        sleep 0.1
    done
    e2e_fail "Quorel did not end within ${seconds}s"
}

# Runs COMMAND... until it succeeds, for at most SECONDS; fails naming WHAT when it never does.
e2e_wait_until() {
    local seconds="$1" what="$2" i
    shift 2
    for ((i = 0; i < seconds * 10; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    e2e_fail "$what did not happen within ${seconds}s"
}

# Waits until process PID has taken every signal sent to it (none is pending any more), for at
# most SECONDS (default 10): a signal sent with kill is handled by then, or was ignored.
e2e_wait_signals_taken() {
    local pid="$1" seconds="${2:-10}" i pending
    for ((i = 0; i < seconds * 100; i++)); do
        pending="$(grep -E '^(SigPnd|ShdPnd):' "/proc/$pid/status" 2>/dev/null | tr -d ' \t0' | tr -d '\n')" ||
            return 0
        [ "$pending" = "SigPnd:ShdPnd:" ] && return 0
        sleep 0.01
    done
    e2e_fail "process $pid had not taken its signals within ${seconds}s"
}

# Waits until process PID has ended, for at most SECONDS (default 5); kills it and fails
# naming WHAT when it is still running then. A zombie has ended, and a number that another
# process has been given since is neither waited for nor killed.
e2e_expect_gone() {
    local pid="$1" what="$2" seconds="${3:-5}" started i
    started="$(e2e_process_start "$pid")"
    [ -n "$started" ] || return 0
    for ((i = 0; i < seconds * 10; i++)); do
        e2e_process_ended "$pid" "$started" && return 0
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    e2e_fail "$what (process $pid) was left running"
}

# Resizes the pane to COLS x ROWS and waits, for at most 5 s each, until it has that size and
# Quorel has taken the signal of the change, so that each size is one Quorel has seen.
e2e_resize() {
    tmux -L "$E2E_SOCKET" resize-window -t e2e -x "$1" -y "$2"
    e2e_wait_until 5 "the pane becoming $1 x $2" e2e_pane_is "$1x$2"
    e2e_wait_signals_taken "$(e2e_pid)" 5
}

# Whether the pane is COLSxROWS now.
e2e_pane_is() { [ "$(tmux -L "$E2E_SOCKET" display -p -t e2e '#{pane_width}x#{pane_height}')" = "$1" ]; }

e2e_pid() {
    local pid_file i
    pid_file="$(e2e_run_dir)/pid"
    for ((i = 0; i < 50; i++)); do
        if [ -s "$pid_file" ]; then
            cat "$pid_file"
            return 0
        fi
        sleep 0.1
    done
    e2e_fail "Quorel's process id never appeared"
}

# The pane's terminal settings are the same after the run as before it.
e2e_expect_terminal_restored() {
    local run
    run="$(e2e_run_dir)"
    [ -s "$run/stty.before" ] || e2e_fail "no terminal settings saved before the run"
    [ -s "$run/stty.after" ] || e2e_fail "no terminal settings saved after the run"
    if ! cmp -s "$run/stty.before" "$run/stty.after"; then
        e2e_fail "terminal settings changed: $(cat "$run/stty.before") -> $(cat "$run/stty.after")"
    fi
}

# The pane's cursor, keypad and mouse flags as tmux sees them ("1 0 0" outside Quorel).
e2e_terminal_flags() { tmux -L "$E2E_SOCKET" display -p -t e2e '#{cursor_flag} #{keypad_flag} #{mouse_any_flag}'; }

# The pane's terminal after Quorel: settings as before, cursor shown, no keypad or mouse mode.
e2e_expect_terminal_given_back() {
    e2e_expect_terminal_restored
    local flags
    flags="$(e2e_terminal_flags)"
    [ "$flags" = "1 0 0" ] || e2e_fail "cursor, keypad and mouse flags are \"$flags\", expected \"1 0 0\""
}

e2e_expect_status() {
    local expected="$1" actual
    actual="$(e2e_wait_exit "${2:-10}")"
    [ "$actual" = "$expected" ] || e2e_fail "exit status $actual, expected $expected"
}

# Quorel wrote nothing on standard error (a sanitizer's report would land there).
e2e_expect_quiet_stderr() {
    local err
    err="$(e2e_run_dir)/stderr"
    [ ! -s "$err" ] || e2e_fail "standard error was not empty"
}

# Writes quorel.cfg into the scratch drive C: with protocol letters and both paths.
e2e_write_config() {
    local letters="$1" upload="$2" download="$3"
    mkdir -p "$E2E_DIR/c"
    printf 'Quorel protocol configuration file\0320500%s\n%s\n%s\n' "$letters" "$upload" "$download" \
        > "$E2E_DIR/c/quorel.cfg"
}

# From the main menu to the file browser: Upload, the protocol of KEY (default A, the first),
# an empty name; returns as the tree begins to be read.
e2e_ask_for_browser() {
    e2e_wait_for "Shell to system"
    e2e_keys U
    e2e_wait_for "Select Protocol"
    e2e_keys "${1:-A}"
    e2e_wait_for "Enter filename:"
    e2e_keys Enter
}

# As e2e_ask_for_browser [KEY], and on until the tree is shown.
e2e_open_browser() {
    e2e_ask_for_browser "$@"
    e2e_wait_for "Refresh!"
}

# Row N of the pane is TEXT exactly (the pane drops the row's trailing blanks).
e2e_expect_row() {
    local row="$1" text="$2" actual
    actual="$(e2e_row "$row")"
    actual="${actual%"${actual##*[! ]}"}"
    [ "$actual" = "$text" ] || e2e_fail "row $row is \"$actual\", expected \"$text\""
}

# Waits until row N of the pane is TEXT exactly, for at most SECONDS (default 10).
e2e_wait_for_row() {
    local row="$1" text="$2" seconds="${3:-10}" i actual
    for ((i = 0; i < seconds * 10; i++)); do
        actual="$(e2e_row "$row" 2>/dev/null)" || actual=""
        [ "${actual%"${actual##*[! ]}"}" = "$text" ] && return 0
        sleep 0.1
    done
    e2e_expect_row "$row" "$text"
}

# TEXT centred on the 80-column row, as Quorel centres a message: (80 - length) / 2 blanks first.
e2e_centered() { printf '%*s%s' $(((80 - ${#1}) / 2)) '' "$1"; }

# A stand-in protocol driver, DIR/NAME (default DSZ): it writes its arguments one per line to
# $E2E_DRIVER_ARGS, adds a result line for its last argument to the DSZLOG that Quorel hands
# it, prints "NAME running" (kept by Quorel, not shown), reports a silent line to the transfer
# window (E2E_DRIVER_RUNNING) and ends with $DRIVER_STATUS (default 0) once e2e_release_driver
# lets it go, so the launch screen can be read while it runs (or after 20 s at the latest).
E2E_DRIVER_ARGS=""
E2E_DRIVER_GO=""
e2e_write_recording_driver() {
    local dir="$1" name="${2:-DSZ}"
    E2E_DRIVER_ARGS="$E2E_DIR/driver.args"
    E2E_DRIVER_GO="$E2E_DIR/driver.go"
    rm -f "$E2E_DRIVER_ARGS" "$E2E_DRIVER_GO"
    cat > "$dir/$name" <<DRIVER
#!/usr/bin/env bash
printf '%s\n' "\$@" > $(printf %q "$E2E_DRIVER_ARGS")
if [ -n "\${DSZLOG:-}" ] && [ \$# -gt 0 ]; then
    printf 'Z      6  9600 bps  600 cps   0 errors     0 1024 %s -1\n' "\${@: -1}" >> "\$DSZLOG"
fi
echo "$name running"
# Quorel's transfer window shows where the driver stands: here, a line that has gone quiet.
if [ -n "\${QUOREL_PROGRESS:-}" ]; then printf 'Q phase=silent silent=1\n' >&"\$QUOREL_PROGRESS"; fi
for _ in \$(seq 200); do [ -e $(printf %q "$E2E_DRIVER_GO") ] && break; sleep 0.1; done
exit "\${DRIVER_STATUS:-0}"
DRIVER
    chmod +x "$dir/$name"
}

e2e_release_driver() { touch "$E2E_DRIVER_GO"; }

# On Transfer Complete: L opens the tools' kept messages; prints every page of them, from the
# first, then goes back to Transfer Complete.
e2e_read_tool_messages() {
    local count first=1
    e2e_keys l
    e2e_wait_for "Messages of the transfer tools"
    e2e_keys Home
    e2e_wait_for "Lines 1-"
    count="$(e2e_row 24 | sed -n 's/^Lines [0-9]*-[0-9]* of \([0-9]*\) .*/\1/p')"
    while :; do
        e2e_capture | sed -n '2,24p'
        first=$((first + 23))
        [ "$first" -le "$count" ] || break
        e2e_keys NPage
        # The last page ends with the last line.
        e2e_wait_for "Lines $((first < count - 22 ? first : count - 22))-"
    done
    e2e_keys Escape
    e2e_wait_for "Transfer Complete"
}

# The status line of the transfer window once the recording driver runs (see above).
E2E_DRIVER_RUNNING="Line silent for 1 s"

# Lets the driver end with 0, then a key leaves Transfer Complete: Quorel ends with 0, the
# terminal as it was and nothing on standard error.
e2e_release_driver_and_leave() {
    e2e_release_driver
    e2e_wait_for "Transfer Complete"
    e2e_keys x
    e2e_expect_status 0
    e2e_expect_terminal_restored
    e2e_expect_quiet_stderr
}

# The driver received exactly the arguments given (after its name).
e2e_expect_driver_arguments() {
    local expected actual
    expected="$(printf '%s\n' "$@")"
    [ -f "$E2E_DRIVER_ARGS" ] || e2e_fail "the driver recorded no arguments"
    actual="$(cat "$E2E_DRIVER_ARGS")"
    [ "$actual" = "$expected" ] || e2e_fail "the driver received \"$actual\", expected \"$expected\""
}

# A pseudo-terminal pair for a serial line: $E2E_DIR/com1 for Quorel, $E2E_DIR/peer for the
# other end; socat is stopped on exit.
SOCAT_PID=""
e2e_start_line_pair() {
    command -v socat >/dev/null || e2e_fail "socat is needed for this test"
    trap '[ -n "$SOCAT_PID" ] && kill_own_child "$SOCAT_PID"; e2e_cleanup' EXIT
    socat pty,raw,echo=0,link="$E2E_DIR/com1" pty,raw,echo=0,link="$E2E_DIR/peer" 2>"$E2E_DIR/socat.log" &
    SOCAT_PID=$!
    for _ in $(seq 50); do [ -e "$E2E_DIR/com1" ] && [ -e "$E2E_DIR/peer" ] && break; sleep 0.1; done
    [ -e "$E2E_DIR/com1" ] || e2e_fail "socat made no pseudo-terminal pair: $(cat "$E2E_DIR/socat.log")"
}
