#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The PCKERMIT driver against a hostile C-Kermit sender over a pseudo-terminal pair. Each
# attack is first carried out against C-Kermit as the driver used to start it (a control,
# which must succeed, so the attack is real), then against the driver, which must stop it.
set -u
here=$(dirname -- "$(readlink -f -- "$0")")
source "$here/../drivers/driver_test.bash"
PCKERMIT=$QUOREL_BUILD/PCKERMIT
command -v strace >/dev/null || { echo "strace is needed for this test" >&2; exit 1; }

driver_scratch hostile-kermit
outside=$scratch/outside
export QUOREL_NOTE=$scratch/note

new_line() {
    fresh_line "$DSZLOG" "$QUOREL_NOTE" "$scratch/driver.out"
}

fresh_drive() {
    rm -rf -- "$drive" "$outside" "$scratch/peer"
    mkdir -p "$drive/DL" "$outside" "$scratch/peer"
    printf 'the real driver\n' >"$outside/driver"
    ln -s "$outside/driver" "$drive/PCKERMIT"
    printf 'the configuration\n' >"$drive/quorel.cfg"
}

run_pckermit() {
    (cd -- "$drive" && timeout --kill-after=5 150 "$PCKERMIT" "$@") </dev/null \
        >>"$scratch/driver.out" 2>&1 7>&- 8>&-
}

# The receive of C-Kermit as the driver used to start it, in DIR (the control).
run_old_receiver() {
    local dir=$1
    (cd -- "$dir" && timeout --kill-after=5 60 kermit -Y \
        -C "set exit hangup off,set receive pathnames off,set send pathnames off" \
        -l 3 -b 9600 -p none -i -r) </dev/null >/dev/null 2>&1 3<>"$QUOREL_COM1" 7>&- 8>&-
}

# peer_script COMMANDS...: a sending C-Kermit that runs these commands on the peer's end.
peer_script() {
    {
        printf 'set line %s\nset speed 9600\nset file type binary\n' "$line_pair_dir/peer"
        printf '%s\n' "$@"
        printf 'exit\n'
    } >"$scratch/peer.ksc"
    peer_start "$scratch/peer" kermit "$scratch/peer.ksc" -Y -B -q
}

# --- An absolute name: the control makes its directories below the download directory;
# the driver keeps the file directly in it.
fresh_drive
printf 'far away\n' >"$scratch/peer/f.txt"
new_line
peer_script "set send pathnames absolute" "send /as-name:$outside/deep/abs.txt f.txt"
run_old_receiver "$drive/DL"
peer_wait
expect_eq "control: absolute name: a subdirectory was made" yes \
    "$([ -n "$(find "$drive/DL" -mindepth 2 -name abs.txt)" ] && echo yes)"
rm -rf -- "$drive/DL"/*
new_line
peer_script "set send pathnames absolute" "send /as-name:$outside/deep/abs.txt f.txt"
run_pckermit -r -a 'C:\DL\' -l COM1 -c -b 9600 -p n -m 31
expect_eq "absolute name: exit status" 0 $?
peer_wait
expect_eq "absolute name: the file alone, directly in the download directory" "abs.txt" "$(ls -A "$drive/DL")"
expect_missing "absolute name: nothing at the sender's path" "$outside/deep"

# --- Dispositions "print" and "mail" with shell text, and a REMOTE HOST command: nothing runs.
attacks=(
    "send /print:\"x;touch $outside/printed;\" f.txt"
    "send /mail:\"x;touch $outside/mailed;\" f.txt"
)
marks=(printed mailed)
for ((i = 0; i < ${#attacks[@]}; i++)); do
    fresh_drive
    printf 'a letter\n' >"$scratch/peer/f.txt"
    new_line
    peer_script "${attacks[i]}"
    run_old_receiver "$drive/DL"
    peer_wait
    expect_eq "control: ${marks[i]}: the shell text ran" yes "$([ -e "$outside/${marks[i]}" ] && echo yes)"
    rm -f -- "$outside/${marks[i]}"

    new_line
    peer_script "${attacks[i]}"
    run_pckermit -r -a 'C:\DL\' -l COM1 -c -b 9600 -p n -m 31
    expect_eq "${marks[i]}: exit status" 0 $?
    peer_wait
    expect_missing "${marks[i]}: nothing ran" "$outside/${marks[i]}"
    expect_eq "${marks[i]}: kept as a file" "a letter" "$(cat "$drive/DL/f.txt" 2>/dev/null)"
    expect_log_line "${marks[i]}" "$DSZLOG" R 9 9600 'C:\DL\f.txt'
done


# --- Names of Quorel's own files, a dot name, an escape sequence: received under safe names,
# into the working directory as in local mode (no name given).
names=(PCKERMIT.COM quorel.cfg .bashrc $'t\e]0;TITLE\a.txt')
safe=(PCKERMIT.COM.1 quorel.cfg.1 _bashrc 't_]0;TITLE_.txt')
fresh_drive
batch="msend"
for name in "${names[@]}"; do
    printf 'sent as %s\n' "$name" >"$scratch/peer/$name"
    batch+=" {$name}"
done
chmod 755 "$scratch/peer/PCKERMIT.COM"
new_line
peer_script "set file names literal" "$batch"
run_pckermit -r -a 'C:\' -l COM1 -c -b 9600 -p n -m 31
expect_eq "names: exit status" 0 $?
peer_wait
for ((i = 0; i < ${#names[@]}; i++)); do
    expect_eq "names: ${safe[i]}" "sent as ${names[i]}" "$(cat "$drive/${safe[i]}" 2>/dev/null)"
done
expect_eq "names: the driver untouched" "the real driver" "$(cat "$outside/driver")"
expect_eq "names: quorel.cfg untouched" "the configuration" "$(cat "$drive/quorel.cfg")"
expect_missing "names: no .bashrc" "$drive/.bashrc"
expect_eq "names: no executable file" "" "$(find "$drive" -type f -perm /7111 -printf '%f ')"
expect_eq "names: no escape or bell reached the terminal" 0 "$(LC_ALL=C grep -c $'[\e\a]' "$scratch/driver.out")"
expect_eq "names: the new name is said" 1 \
    "$(grep -c -F 'PCKERMIT: PCKERMIT.COM was received as PCKERMIT.COM.1' "$scratch/driver.out")"
expect_log_line "names: logged under the new name" "$DSZLOG" R 21 9600 'C:\PCKERMIT.COM.1'

# --- Without overwriting, a file of the name given stays, and the new one gets a new name.
fresh_drive
printf 'the old file\n' >"$drive/DL/GOT.BIN"
printf 'the new file\n' >"$scratch/peer/f.txt"
new_line
peer_script "send f.txt"
run_pckermit -r -a 'C:\DL\GOT.BIN' -l COM1 -c -b 9600 -p n -m 31
expect_eq "existing name: exit status" 0 $?
peer_wait
expect_eq "existing name: the old file stays" "the old file" "$(cat "$drive/DL/GOT.BIN")"
expect_eq "existing name: the new one beside it" "the new file" "$(cat "$drive/DL/GOT.BIN.1" 2>/dev/null)"
expect_log_line "existing name" "$DSZLOG" R 13 9600 'C:\DL\GOT.BIN.1'

# --- Cut short: the sender is killed midway; the old file stays and nothing new is kept.
fresh_drive
printf 'the old file\n' >"$drive/DL/GOT.BIN"
head -c 60000000 /dev/urandom >"$scratch/peer/big.bin"
new_line
peer_script "send big.bin"
run_pckermit -r -a 'C:\DL\GOT.BIN' -l COM1 -c -b 9600 -p n -m 31 &
driver_pid=$!
for ((i = 0; i < 600; i++)); do
    size=$(find "$drive/DL" -path '*/.quorel-receive*' -type f -printf '%s\n' 2>/dev/null | head -n 1)
    [ "${size:-0}" -gt 0 ] && break
    sleep 0.01
done
# The sending C-Kermit itself (the peer runs it under timeout), as a line that drops.
peer_stop KILL
# and the user's Ctrl-C, so the receiver does not wait out its retries.
sleep 1
for pid in $(descendants "$driver_pid"); do
    [ "$(ps -o comm= -p "$pid")" = kermit ] && kill -INT "$pid"
done
wait "$driver_pid"
expect_eq "cut short: failed" 1 "$([ $? -ne 0 ] && echo 1)"
expect_eq "cut short: the old file stays" "the old file" "$(cat "$drive/DL/GOT.BIN")"
expect_eq "cut short: nothing else in the download directory" "GOT.BIN" "$(ls -A "$drive/DL")"
expect_eq "cut short: logged as failed" "E" "$(cut -c1 "$DSZLOG" | sort -u)"

# --- The line is never hung up: no speed 0 on it, and its settings are as before.
trace_receive() {
    new_line
    printf 'a letter\n' >"$scratch/peer/f.txt"
    stty 9600 <"$QUOREL_COM1"
    before=$(stty -g <"$QUOREL_COM1")
    # The leak checker of a sanitized driver cannot run under a tracer. The traced
    # receiver starts first: its start is slow, and C-Kermit clears the line when it opens it.
    (cd -- "$drive" && ASAN_OPTIONS=detect_leaks=0 timeout --kill-after=5 150 strace -f -qq -o "$scratch/trace" -e trace=ioctl "$@") \
        </dev/null >>"$scratch/driver.out" 2>&1 7>&- 8>&- &
    local receiver=$!
    sleep 1.5
    peer_script "send f.txt"
    wait "$receiver"
    peer_wait
}
fresh_drive
trace_receive kermit -Y -C "set exit hangup off" -l "$scratch/line/com1" -b 9600 -i -r
expect_eq "control: the line was hung up" yes "$(grep -q 'c_cflag=B0|' "$scratch/trace" && echo yes)"
trace_receive "$PCKERMIT" -r -a 'C:\DL\T.TXT' -l COM1 -c -b 9600 -p n -m 31
expect_eq "hang-up: the file" "a letter" "$(cat "$drive/DL/T.TXT" 2>/dev/null)"
expect_eq "hang-up: never speed 0" 0 "$(grep -c 'c_cflag=B0|' "$scratch/trace")"
expect_eq "hang-up: the line's settings are as before" "$before" "$(stty -g <"$QUOREL_COM1")"

# Speed 0: the line keeps its own speed, and C-Kermit is given that speed.
stty 19200 <"$QUOREL_COM1"
trace_receive "$PCKERMIT" -r -a 'C:\DL\T0.TXT' -l COM1 -c -b 0 -p n -m 31
expect_eq "speed 0: the file" "a letter" "$(cat "$drive/DL/T0.TXT" 2>/dev/null)"
expect_eq "speed 0: never speed 0" 0 "$(grep -c 'c_cflag=B0|' "$scratch/trace")"
expect_eq "speed 0: said" 1 "$(grep -c -F 'PCKERMIT: speed 0: the line keeps its own speed, 9600 bps' "$scratch/driver.out")"

# --- A REMOTE HOST command while receiving: nothing runs.
fresh_drive
new_line
PEER_TIMEOUT=20 peer_script "remote host touch $outside/hosted" "send f.txt"
printf 'a letter\n' >"$scratch/peer/f.txt"
run_pckermit -r -a 'C:\DL\' -l COM1 -c -b 9600 -p n -m 31
peer_wait
expect_missing "remote host: nothing ran" "$outside/hosted"

checks_finish
