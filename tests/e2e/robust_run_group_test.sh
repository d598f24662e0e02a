#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Nothing of a driver's run outlives it. The driver here starts what a real one starts: a
# transfer tool that ignores SIGTERM and SIGHUP, a tee of its messages, a background subshell
# and a scratch directory under TMPDIR, and leaves them all running when it ends. However the
# run ends (SIGTERM or SIGHUP to Quorel, a fault in Quorel, Ctrl-C or Esc and Yes to "End the
# transfer?", the driver ending by itself or killed with SIGKILL), within 3 seconds no process of its group nor any carrying its name is left, the temporary files
# (quorel-dszlog-*, the driver's quorel-driver.*, even when the driver could not remove it) are
# gone, and the terminal is given back.
source "$(dirname "$0")/lib.sh"

e2e_setup
WORK="$E2E_DIR/c"
RUN_TMP="$E2E_DIR/tmp"
mkdir -p "$WORK/UP" "$WORK/DOWN" "$RUN_TMP"
DRIVER="$WORK/DSZ"

cat > "$DRIVER" <<DRIVER
#!/usr/bin/env bash
scratch=\$(mktemp -d "\$TMPDIR/quorel-driver.XXXXXX") || exit 1
trap 'rm -rf -- "\$scratch"' EXIT
echo \$\$ > $(printf %q "$E2E_DIR/driver.pid")
( while :; do sleep 1; done ) &
bash -c 'trap "" TERM HUP; sleep 600 & wait' $(printf %q "$DRIVER-tool") 2>&1 | tee -- "\$scratch/messages" >&2 &
echo "DSZ running"
printf 'Q phase=silent silent=1\n' >&"\$QUOREL_PROGRESS"
while [ ! -e $(printf %q "$E2E_DIR/driver.quit") ]; do sleep 0.1; done
DRIVER
chmod +x "$DRIVER"

# The processes of the run: those in the driver's process group, and any carrying its path.
run_processes() { # GROUP
    # (The test's own ps, awk and grep carry the path in their arguments: they are passed over.)
    ps -e -o pid=,pgid=,stat=,args= | awk -v group="$1" -v mark="$DRIVER" \
        '$4 !~ /^(ps|awk|grep)$/ && ($2 == group || index($0, mark)) { print }'
}

expect_run_gone() { # GROUP WHAT
    local i left=""
    for ((i = 0; i < 30; i++)); do
        left="$(run_processes "$1")"
        [ -z "$left" ] && return 0
        sleep 0.1
    done
    e2e_fail "3 s after $2 these processes of the run are left:"$'\n'"$left"
}

# Nothing at all is left in TMPDIR: no quorel-dszlog-*, no quorel-driver.* (which the driver
# makes in the TMPDIR it is given), nothing else.
expect_no_temporary_files() { # WHAT
    local left
    left="$(find "$RUN_TMP" -mindepth 1)"
    [ -z "$left" ] || e2e_fail "after $1 these temporary files are left: $left"
}

# Starts Quorel and the driver; sets group to the driver's process group once all of the run
# stands.
start_run() {
    rm -f "$E2E_DIR/driver.pid" "$E2E_DIR/driver.quit"
    e2e_write_config i 'C:\UP' 'C:\DOWN'
    e2e_start -e "TMPDIR=$RUN_TMP" -- x
    e2e_wait_for "Shell to system"
    e2e_keys D
    e2e_wait_for "Select Protocol"
    e2e_keys A
    e2e_wait_for "$E2E_DRIVER_RUNNING"
    local i
    group="$(cat "$E2E_DIR/driver.pid")"
    for ((i = 0; i < 50; i++)); do
        # The driver, its subshell, the tool's shell and its sleep, tee: all in the group.
        [ "$(run_processes "$group" | grep -c -e "$DRIVER-tool" -e "tee -- ")" = 2 ] && break
        sleep 0.1
    done
    [ "$(run_processes "$group" | grep -c -e "$DRIVER-tool" -e "tee -- ")" = 2 ] ||
        e2e_fail "the driver's tool and tee never ran: $(run_processes "$group")"
    [ "$(ps -o pgid= -p "$(e2e_pid)" | tr -d ' ')" != "$group" ] || e2e_fail "the driver shares Quorel's process group"
    [ -n "$(find "$RUN_TMP" -name 'quorel-driver.*')" ] || e2e_fail "the driver's scratch directory is not under TMPDIR"
    [ -n "$(find "$RUN_TMP" -name 'quorel-dszlog-*')" ] || e2e_fail "Quorel's log file is not under TMPDIR"
}

# --- Quorel ends while the driver runs ------------------------------------------------------
for signal in TERM HUP SEGV; do
    start_run
    kill "-$signal" "$(e2e_pid)"
    status="$(e2e_wait_exit 10)"
    if [ "$signal" != SEGV ]; then
        expected=$((128 + $(kill -l "$signal")))
        [ "$status" = "$expected" ] || e2e_fail "$signal: exit status $status, expected $expected"
    fi
    expect_run_gone "$group" "SIG$signal to Quorel"
    expect_no_temporary_files "SIG$signal to Quorel"
    e2e_expect_terminal_given_back
    echo "ok: SIG$signal to Quorel ends the whole run ($status)"
done

# --- the driver ends; what it leaves is ended by Quorel -------------------------------------
for end in C-c Escape quit KILL; do
    start_run
    case "$end" in
    KILL) kill -KILL "$group" ;;
    quit) touch "$E2E_DIR/driver.quit" ;;
    *) # "End the transfer?" Yes: the driver's group gets SIGTERM, then SIGKILL.
        e2e_keys "$end"
        e2e_wait_for "End the transfer?"
        e2e_keys Y ;;
    esac
    e2e_wait_for "Transfer Complete"
    expect_run_gone "$group" "$end to the driver"
    kill -0 "$(e2e_pid)" || e2e_fail "Quorel ended on $end to the driver"
    e2e_keys Space
    e2e_expect_status 0
    expect_no_temporary_files "$end to the driver"
    e2e_expect_terminal_given_back
    echo "ok: $end to the driver ends the whole run"
done
