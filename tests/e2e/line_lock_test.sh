#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The line's lock as other serial programs see it: Quorel's lock file (its process id in ten
# characters and a newline) stands while it runs and is gone after every end (Exit, SIGTERM,
# SIGHUP); a line another program has locked is refused with that program named; a stale lock
# is replaced; and a real Kermit transfer runs under Quorel's lock in the system's own lock
# directory, where C-Kermit looks for locks too.
source "$(dirname "$0")/../drivers/quorel_line.bash"

transfer_setup ci 'C:\UP' 'C:\DL'
mkdir -p "$E2E_DIR/c/UP" "$E2E_DIR/c/DL" "$E2E_DIR/locks" "$E2E_DIR/peer/out"
LINE="$E2E_DIR/line/com1"
LOCKS="$E2E_DIR/locks"
LOCK_NAME="LCK..$(basename "$(readlink -f "$LINE")")"
OTHER_PID=""
trap '[ -n "$OTHER_PID" ] && kill "$OTHER_PID" 2>/dev/null; line_pair_cleanup || true; e2e_cleanup' EXIT

start_locked() { # LOCK_DIR: Quorel on the line, carrier up, with its locks in LOCK_DIR
    e2e_start -e "QUOREL_COM1=$LINE" -e QUOREL_COM1_CARRIER=1 -e "QUOREL_COM2=$E2E_DIR/line/none" \
        -e "QUOREL_LOCK_DIR=$1" --
}

ten_digits() { printf '%10d\n' "$1"; }

expect_lock_of() { # FILE PID
    [ -f "$1" ] || e2e_fail "no lock file $1"
    [ "$(cat "$1"; echo x)" = "$(printf '%10d\nx' "$2")" ] || e2e_fail "the lock file holds \"$(cat "$1")\", expected $(ten_digits "$2")"
}

expect_no_lock() {
    local i
    for ((i = 0; i < 30; i++)); do
        [ -e "$1" ] || return 0
        sleep 0.1
    done
    e2e_fail "the lock file $1 was left behind"
}

# --- Every end takes the lock away: Exit, SIGTERM, SIGHUP.
for end in exit TERM HUP; do
    start_locked "$LOCKS"
    e2e_wait_for "Shell to system"
    pid=$(e2e_pid)
    expect_lock_of "$LOCKS/$LOCK_NAME" "$pid"
    case $end in
        exit) e2e_keys e; e2e_expect_status 0 ;;
        *) kill "-$end" "$pid"; e2e_expect_status $((128 + $(kill -l "$end"))) ;;
    esac
    expect_no_lock "$LOCKS/$LOCK_NAME"
    e2e_expect_terminal_restored
    e2e_pass "the lock stands while Quorel runs and goes with it ($end)"
done

# --- A lock of another live program: the line is in use, and its owner is named.
sleep 300 &
OTHER_PID=$!
ten_digits "$OTHER_PID" >"$LOCKS/$LOCK_NAME"
start_locked "$LOCKS"
e2e_expect_status 255
e2e_screen_has "Quorel:  You must be online to use this program." || e2e_fail "no refusal on the screen"
err=$(cat "$(e2e_run_dir)/stderr")
[ "$err" = "quorel: $LINE (COM1) is in use by process $OTHER_PID (sleep)" ] || e2e_fail "standard error is \"$err\""
expect_lock_of "$LOCKS/$LOCK_NAME" "$OTHER_PID"
e2e_pass "a line another live program locked is refused, its owner named"

# --- A stale lock (its process has ended) is replaced by Quorel's own.
kill "$OTHER_PID"
wait "$OTHER_PID" 2>/dev/null || true
start_locked "$LOCKS"
e2e_wait_for "Shell to system"
expect_lock_of "$LOCKS/$LOCK_NAME" "$(e2e_pid)"
e2e_keys e
e2e_expect_status 0
expect_no_lock "$LOCKS/$LOCK_NAME"
OTHER_PID=""
e2e_pass "a stale lock is replaced"

# --- The calling program holds the lock and starts Quorel: the line is lent, not in use, and
# the caller's lock stays the caller's.
real_bin=$QUOREL_BIN
printf '#!/usr/bin/env bash\nprintf "%%10d\\n" $$ > %q\n%q "$@"\nstatus=$?\ncat %q > %q\nexit $status\n' \
    "$LOCKS/$LOCK_NAME" "$real_bin" "$LOCKS/$LOCK_NAME" "$E2E_DIR/caller-lock-after" >"$E2E_DIR/caller"
chmod +x "$E2E_DIR/caller"
QUOREL_BIN="$E2E_DIR/caller"
start_locked "$LOCKS"
e2e_wait_for "Shell to system"
caller=$(e2e_pid)
expect_lock_of "$LOCKS/$LOCK_NAME" "$caller"
e2e_keys e
e2e_expect_status 0
expect_lock_of "$E2E_DIR/caller-lock-after" "$caller"
QUOREL_BIN=$real_bin
rm -f "$LOCKS/$LOCK_NAME"
e2e_pass "the caller's lock is lent and stays the caller's"

# --- A real Kermit download under Quorel's lock in the system's lock directory, where
# C-Kermit keeps and checks its own locks.
system_locks=/run/lock
[ -d "$system_locks" ] || system_locks=/var/lock
[ -w "$system_locks" ] || { echo "line_lock_test: $system_locks is not writable, Kermit part skipped"; e2e_done 6; exit 0; }
head -c 60000 /dev/urandom >"$E2E_DIR/peer/out/offered.bin"
e2e_start -e "QUOREL_COM1=$LINE" -e QUOREL_COM1_CARRIER=1 -e "QUOREL_COM2=$E2E_DIR/line/none" \
    -e "QUOREL_LOCK_DIR=$system_locks" --
e2e_wait_for "Shell to system"
pid=$(e2e_pid)
expect_lock_of "$system_locks/$LOCK_NAME" "$pid"
e2e_keys d
e2e_wait_for "Select Protocol"
e2e_keys a # Kermit, the first of the letters "ci"
e2e_wait_for "Enter filename:"
e2e_keys "GOT.BIN" Enter
peer_start "$E2E_DIR/peer/out" kermit -Y -B -q -l 3 -b 9600 -i -s offered.bin
expect_lock_of "$system_locks/$LOCK_NAME" "$pid"
expect_transfer_complete 120
e2e_keys x
e2e_expect_status 0
expect_no_lock "$system_locks/$LOCK_NAME"
peer_wait
[ "$peer_status" = 0 ] || e2e_fail "the peer's kermit ended with $peer_status"
cmp -s "$E2E_DIR/peer/out/offered.bin" "$E2E_DIR/c/DL/GOT.BIN" || e2e_fail "GOT.BIN is not the file the peer sent"

e2e_pass "a Kermit download under Quorel's lock in $system_locks"
e2e_done 7
