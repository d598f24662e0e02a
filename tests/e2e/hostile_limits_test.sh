#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The driver program against a far end that abuses what it is given: a received file named as
# the user's DSZLOG, the sender's permission bits, a download that fills the disk, a line that
# goes silent, and the user ending the transfer with a signal in the middle. Each must end as
# the user expects, in time, with the first cause in the note and nothing left behind.
set -u
here=$(dirname -- "$(readlink -f -- "$0")")
source "$here/../drivers/driver_test.bash"
DSZ=$QUOREL_BUILD/DSZ
PCKERMIT=$QUOREL_BUILD/PCKERMIT

driver_scratch hostile-limits
mkdir -p "$drive/DL" "$scratch/peer"
export QUOREL_NOTE=$scratch/note
umask 022

new_line() {
    fresh_line "$QUOREL_NOTE" "$scratch/driver.err"
}

# Runs a driver from the drive's root in the background; its process id in driver_pid.
start_driver() {
    local program=$1
    shift
    (cd -- "$drive" && exec timeout --kill-after=5 150 "$program" "$@") 2>>"$scratch/driver.err" 7>&- 8>&- &
    driver_pid=$!
}

# The milliseconds of the clock.
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# wait_gone PID MS: whether PID ended within MS milliseconds (it is collected).
wait_gone() {
    local pid=$1 deadline=$(($(now_ms) + $2))
    while kill -0 "$pid" 2>/dev/null; do
        [ "$(now_ms)" -lt "$deadline" ] || return 1
        sleep 0.02
    done
    wait "$pid" 2>/dev/null
    return 0
}

# tool_waiting MS: whether a child of the driver is asleep (waiting on the line) within MS
# milliseconds.
tool_waiting() {
    local deadline=$(($(now_ms) + $1))
    until ps -o stat= --ppid "$driver_pid" | grep -q '^S'; do
        [ "$(now_ms)" -lt "$deadline" ] || return 1
        sleep 0.02
    done
}

# The processes working in the drive or holding the line, other than the line pair's.
leftovers() {
    local pts pid cwd
    pts=$(readlink -f "$QUOREL_COM1")
    for pid in $(pgrep -u "$(id -u)"); do
        case " $$ $BASHPID ${line_pair_pids[*]} " in *" $pid "*) continue ;; esac
        # Whole names only: /dev/pts/1 is not /dev/pts/12, nor a drive its namesake with a suffix.
        cwd=$(readlink "/proc/$pid/cwd" 2>/dev/null) || cwd=""
        if [[ $cwd == "$drive" || $cwd == "$drive"/* ]] ||
            ls -l "/proc/$pid/fd" 2>/dev/null | awk -v pts="$pts" '$NF == pts { found = 1 } END { exit !found }'; then
            printf '%s ' "$(ps -o comm= -p "$pid")"
        fi
    done
}

# --- A received file named as the user's DSZLOG in the download directory: it gets a new
# name; the log keeps its history, and only true lines are added. YModem replaces (-y), so
# it would have replaced the log; ZModem would have planted it when it did not exist yet.
history=$(for i in $(seq 40); do printf 'R %6d  9600 bps  100 cps   0 errors     0 1024 C:\\OLD%d.TXT\n' "$i" "$i"; done)
forged=$(for i in 1 2 3 4; do printf 'Z  31337  9600 bps 9999 cps   0 errors     0 1024 PAYROLL%d.XLS\n' "$i"; done)
printf '%s\n' "$forged" >"$scratch/peer/DSZLOG.TXT"
for protocol in rb rz; do
    for before in history none; do
        new_line
        rm -rf -- "$drive/DL" && mkdir -p "$drive/DL"
        [ "$before" = history ] && printf '%s\n' "$history" >"$drive/DL/DSZLOG.TXT"
        if [ "$protocol" = rb ]; then
            peer_start "$scratch/peer" sb DSZLOG.TXT
            (cd -- "$drive/DL" && DSZLOG=DSZLOG.TXT timeout 60 "$DSZ" port 1 speed 9600 rb -y 'C:\DL') 2>>"$scratch/driver.err" 7>&- 8>&-
        else
            peer_start "$scratch/peer" sz --binary DSZLOG.TXT
            (cd -- "$drive/DL" && DSZLOG=DSZLOG.TXT timeout 60 "$DSZ" port 1 speed 9600 rz 'C:\DL') 2>>"$scratch/driver.err" 7>&- 8>&-
        fi
        expect_eq "$protocol, log with $before: exit status" 0 $?
        peer_wait
        expect_eq "$protocol, log with $before: the received file under a new name" "$forged" \
            "$(cat "$drive/DL/DSZLOG.TXT.1" 2>/dev/null)"
        expected_history=""
        [ "$before" = history ] && expected_history=$(sed -E 's/^([A-Z]) +([0-9]+) +([0-9]+) bps .* 1024 /\1 \2 \3 /' <<<"$history")$'\n'
        letter=Z
        [ "$protocol" = rb ] && letter=R
        expect_eq "$protocol, log with $before: the log's history and one true line" \
            "${expected_history}$letter $(stat -c %s "$scratch/peer/DSZLOG.TXT") 9600 C:\\DL\\DSZLOG.TXT.1" \
            "$(sed -E 's/^([A-Z]) +([0-9]+) +([0-9]+) bps .* 1024 /\1 \2 \3 /' "$drive/DL/DSZLOG.TXT")"
    done
done

# --- The sender's permission bits never reach a received file: the user's mode for a new
# file (0666 less the umask, 022 here) whatever the sender had.
new_line
rm -rf -- "$drive/DL" && mkdir -p "$drive/DL"
for mode in 0666 0777 0000 0200 4755; do
    printf 'mode %s\n' "$mode" >"$scratch/peer/m$mode"
    chmod "$mode" "$scratch/peer/m$mode"
done
chmod u+r "$scratch/peer"/m*
peer_start "$scratch/peer" sz --binary m0666 m0777 m0000 m0200 m4755
(cd -- "$drive" && timeout 60 "$DSZ" port 1 speed 9600 rz 'C:\DL') 2>>"$scratch/driver.err" 7>&- 8>&-
expect_eq "modes: exit status" 0 $?
peer_wait
expect_eq "modes: every file 0644" "m0000 644 m0200 644 m0666 644 m0777 644 m4755 644 " \
    "$(cd "$drive/DL" && for f in m*; do printf '%s %s ' "$f" "$(stat -c %a "$f")"; done)"

# --- A download that fills the disk ends within 5 s of it, says why first, and leaves no
# part of the file. The drive is a small file system of its own.
small=$scratch/small
mkdir -p "$small"
if mount -t tmpfs -o size=2m quorel-test "$small" 2>/dev/null; then
    trap 'umount "$small" 2>/dev/null; line_pair_cleanup; [ -n "${KEEP:-}" ] || rm -rf -- "$scratch"' EXIT
    head -c 60000000 /dev/urandom >"$scratch/peer/endless.bin"
    new_line
    peer_start "$scratch/peer" sz --binary endless.bin
    (cd -- "$small" && QUOREL_DRIVES="C=$small" exec timeout --kill-after=5 150 "$DSZ" port 1 speed 9600 rz 'C:\') \
        2>>"$scratch/driver.err" 7>&- 8>&- &
    driver_pid=$!
    full_at=""
    for ((i = 0; i < 1500; i++)); do
        if [ "$(df --output=avail "$small" | tail -n 1 | tr -d ' ')" = 0 ]; then full_at=$(now_ms); break; fi
        kill -0 "$driver_pid" 2>/dev/null || break
        sleep 0.02
    done
    expect_eq "disk full: the disk filled" yes "$([ -n "$full_at" ] && echo yes)"
    expect_eq "disk full: the driver ended within 5 s of it" yes "$(wait_gone "$driver_pid" 5000 && echo yes)"
    expect_eq "disk full: the first cause" "DSZ: the disk is full" "$(cat "$QUOREL_NOTE" 2>/dev/null)"
    expect_eq "disk full: nothing left on the drive" "" "$(ls -A "$small")"
    peer_stop
    rm -f -- "$scratch/peer/endless.bin"
    umount "$small"
else
    echo "hostile_limits_test: no tmpfs can be mounted here; the full disk is not tried" >&2
fi

# --- A silent line ends the transfer after the limit, in each protocol and direction.
printf 'x\n' >"$drive/F.TXT"
silent_cases=(
    "$DSZ|DSZ|port^1^speed^9600^rz^C:\\DL"
    "$DSZ|DSZ|port^1^speed^9600^sz^C:\\F.TXT"
    "$DSZ|DSZ|port^1^speed^9600^rb^-y^C:\\DL"
    "$PCKERMIT|PCKERMIT|-r^-a^C:\\DL\\^-l^COM1^-c^-b^9600^-p^n^-m^31"
    "$PCKERMIT|PCKERMIT|-s^C:\\F.TXT^-l^COM1^-c^-b^9600^-p^n^-m^31"
)
for entry in "${silent_cases[@]}"; do
    IFS='|' read -r program name args <<<"$entry"
    IFS='^' read -r -a argv <<<"$args"
    new_line
    started=$(now_ms)
    QUOREL_SILENT_SECONDS=2 start_driver "$program" "${argv[@]}"
    expect_eq "silent, $name ${argv[*]}: ended within 5 s" yes "$(wait_gone "$driver_pid" 5000 && echo yes)"
    expect_eq "silent, $name ${argv[*]}: not before the limit" yes "$([ $(($(now_ms) - started)) -ge 2000 ] && echo yes)"
    expect_eq "silent, $name ${argv[*]}: the first cause" "$name: the line was silent for 2 s" "$(cat "$QUOREL_NOTE" 2>/dev/null)"
    expect_eq "silent, $name ${argv[*]}: nothing left running" "" "$(leftovers)"
done

# --- SIGINT, SIGTERM and SIGHUP end a transfer waiting on its line within 1 s, with the
# tool's whole group, the receive directory and the note's cause.
for signal in INT TERM HUP; do
    for program in "$DSZ port 1 speed 9600 rz C:\\DL" "$PCKERMIT -r -a C:\\DL\\ -l COM1 -b 9600"; do
        new_line
        read -r -a argv <<<"$program"
        start_driver "${argv[@]}"
        # Once the tool (a child of the driver) waits on the line, asleep.
        expect_eq "$signal ${argv[0]##*/}: the tool waits on the line" yes "$(tool_waiting 5000 && echo yes)"
        tool_pids=$(ps -o pid= --ppid "$driver_pid")
        kill -"$signal" "$driver_pid"
        expect_eq "$signal ${argv[0]##*/}: ended within 1 s" yes "$(wait_gone "$driver_pid" 1000 && echo yes)"
        expect_eq "$signal ${argv[0]##*/}: the tool is gone" "" "$(for p in $tool_pids; do kill -0 "$p" 2>/dev/null && echo "$p"; done)"
        expect_eq "$signal ${argv[0]##*/}: no receive directory left" "" "$(find "$drive" -name '.quorel-receive*')"
        cause="the transfer was ended by the user"
        [ "$signal" = HUP ] && cause="the terminal hung up: the transfer was ended"
        expect_eq "$signal ${argv[0]##*/}: the first cause" "${argv[0]##*/}: $cause" "$(cat "$QUOREL_NOTE" 2>/dev/null)"
    done
done

# --- With QUOREL_PROGRESS and QUOREL_MESSAGES the driver says where the transfer stands, one
# record a line, and keeps the tools' text, made safe, in the file instead of on the terminal.
new_line
rm -rf -- "$drive/DL" && mkdir -p "$drive/DL"
printf 'hello\n' >"$scratch/peer/p1.txt"
head -c 300000 /dev/urandom >"$scratch/peer/p2.bin"
: >"$scratch/messages"
peer_start "$scratch/peer" sz --binary p1.txt p2.bin
(cd -- "$drive" && QUOREL_PROGRESS=9 QUOREL_MESSAGES=$scratch/messages timeout 60 "$DSZ" port 1 speed 9600 rz 'C:\DL') \
    9>"$scratch/progress" 2>"$scratch/progress.err" 7>&- 8>&-
expect_eq "progress: exit status" 0 $?
peer_wait
expect_eq "progress: the second file was reported" yes "$(grep -q '^Q phase=receiving k=2 .*file=p2.bin' "$scratch/progress" && echo yes)"
expect_eq "progress: the last record" "Q phase=done" "$(tail -n 1 "$scratch/progress" | cut -d' ' -f1-2)"
expect_eq "messages: the tool's text kept" yes "$(grep -q -x 'Receiving: p2.bin' "$scratch/messages" && echo yes)"
expect_eq "messages: none of it on the terminal" "" "$(grep -F 'Receiving:' "$scratch/progress.err")"

checks_finish
