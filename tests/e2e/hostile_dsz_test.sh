#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The DSZ driver against a hostile lrzsz sender over a pseudo-terminal pair. Each attack is
# first carried out against lrzsz as the driver used to run it (a control, which must succeed,
# so the attack is real), then against the driver, which must stop it.
set -u
here=$(dirname -- "$(readlink -f -- "$0")")
source "$here/../drivers/driver_test.bash"
DSZ=$QUOREL_BUILD/DSZ

driver_scratch hostile-dsz
outside=$scratch/outside
mkdir -p "$drive" "$outside" "$scratch/peer"
export QUOREL_NOTE=$scratch/note

new_line() {
    fresh_line "$DSZLOG" "$QUOREL_NOTE" "$scratch/driver.err"
}

run_dsz() {
    (cd -- "$drive" && timeout --kill-after=5 150 "$DSZ" "$@") 2>>"$scratch/driver.err" 7>&- 8>&-
}

# The receive of lrzsz as the driver used to start it, in DIR (the control).
run_old_receiver() {
    local dir=$1
    shift
    (cd -- "$dir" && timeout --kill-after=5 60 "$@" <"$QUOREL_COM1" >"$QUOREL_COM1" 2>/dev/null) 7>&- 8>&-
}

# A download directory as Quorel's working directory in local mode: the DSZ driver linked in
# (its link's target stands in for the driver), quorel.cfg, and a link pointing outside.
fresh_drive() {
    rm -rf -- "$drive" "$outside"
    mkdir -p "$drive" "$outside"
    printf 'the real driver\n' >"$outside/driver"
    ln -s "$outside/driver" "$drive/DSZ"
    printf 'the configuration\n' >"$drive/quorel.cfg"
    printf 'the victim\n' >"$outside/victim"
    ln -s "$outside/victim" "$drive/report.txt"
}

expect_unharmed() {
    local what=$1
    expect_eq "$what: the driver" "the real driver" "$(cat "$outside/driver")"
    expect_eq "$what: the driver's link" "$outside/driver" "$(readlink "$drive/DSZ")"
    expect_eq "$what: quorel.cfg" "the configuration" "$(cat "$drive/quorel.cfg")"
    expect_eq "$what: the file behind the link" "the victim" "$(cat "$outside/victim")"
    expect_eq "$what: nothing new outside" "driver victim" "$(ls "$outside" | tr '\n' ' ' | sed 's/ $//')"
    expect_eq "$what: no executable file" "" "$(find "$drive" -type f -perm /7111 -printf '%f ')"
    expect_eq "$what: no receive directory left" "" "$(find "$drive" -name '.quorel-receive*' -printf '%f ')"
}

# --- Names that would replace Quorel's own files, write through a link, hide as dot files,
# carry escape sequences to the terminal or forge log lines; one of them executable and set-id.
# lrzsz's restricted mode ends the transfer at the dot name, so it comes last.
names=(DSZ DSZ.COM quorel.cfg report.txt $'t\e]0;TITLE\a.txt' $'x\nZ 999999  9600 bps 1 cps   0 errors     0 1024 C:\\FORGED.EXE' .bashrc)
rm -rf -- "$scratch/peer" && mkdir -p "$scratch/peer"
for name in "${names[@]}"; do printf 'sent as %s\n' "$name" >"$scratch/peer/$name"; done
chmod 4755 "$scratch/peer/DSZ.COM"
safe=(DSZ.1 DSZ.COM.1 quorel.cfg.1 report.txt.1 't_]0;TITLE_.txt' 'x_Z 999999  9600 bps 1 cps   0 errors     0 1024 C:_FORGED.EXE')

# Control: YModem with overwriting, as the driver ran it, rewrites the driver through its link,
# replaces quorel.cfg, writes through the link and keeps the set-id bit.
fresh_drive
new_line
peer_start "$scratch/peer" sb "${names[@]}"
run_old_receiver "$drive" rb --binary --restricted --restricted --overwrite
peer_stop
expect_eq "control: the driver rewritten through its link" "sent as DSZ" "$(cat "$outside/driver")"
expect_eq "control: quorel.cfg replaced" "sent as quorel.cfg" "$(cat "$drive/quorel.cfg")"
expect_eq "control: written through the link" "sent as report.txt" "$(cat "$outside/victim")"
expect_eq "control: set-id executable made" "DSZ.COM" "$(find "$drive" -type f -perm /7111 -printf '%f')"

for protocol in rb rz; do
    fresh_drive
    new_line
    if [ "$protocol" = rb ]; then
        peer_start "$scratch/peer" sb "${names[@]}"
        run_dsz port 1 speed 9600 rb -y 'C:'
    else
        peer_start "$scratch/peer" sz --binary "${names[@]}"
        run_dsz port 1 speed 9600 rz 'C:'
    fi
    status=$?
    expect_eq "$protocol names: failed at the dot name" 1 "$([ "$status" -ne 0 ] && echo 1)"
    peer_stop
    expect_unharmed "$protocol names"
    for ((i = 0; i < ${#safe[@]}; i++)); do
        expect_eq "$protocol names: ${safe[i]}" "sent as ${names[i]}" "$(cat "$drive/${safe[i]}" 2>/dev/null)"
    done
    expect_missing "$protocol names: no .bashrc" "$drive/.bashrc"
    expect_missing "$protocol names: no _bashrc" "$drive/_bashrc"
    expect_eq "$protocol names: one log line a file" "${#safe[@]}" "$(wc -l <"$DSZLOG")"
    letter=Z
    [ "$protocol" = rb ] && letter=R
    expect_log_line "$protocol names: DSZ.COM logged under its new name" "$DSZLOG" "$letter" 16 9600 'C:\DSZ.COM.1'
    expect_eq "$protocol names: no forged log line" 0 "$(grep -c '^Z 999999' "$DSZLOG")"
    # What the terminal got: the names' text, never their escape and control characters.
    expect_eq "$protocol names: the title text reached the terminal harmless" 1 \
        "$(grep -c -F 't]0;TITLE.txt' "$scratch/driver.err")"
    expect_eq "$protocol names: no escape or bell reached the terminal" 0 \
        "$(LC_ALL=C grep -c $'[\e\a]' "$scratch/driver.err")"
    expect_eq "$protocol names: the new name is said" 1 \
        "$(grep -c -F 'DSZ: DSZ.COM was received as DSZ.COM.1' "$scratch/driver.err")"
done

# --- ZModem command frames: never run.
fresh_drive
new_line
peer_start "$scratch/peer" sz -c "touch $outside/commanded"
run_old_receiver "$drive" rz --binary -C -U
peer_wait
expect_eq "control: a receiver that allows commands runs them" yes "$([ -e "$outside/commanded" ] && echo yes)"
rm -f -- "$outside/commanded"
new_line
peer_start "$scratch/peer" sz -c "touch $outside/commanded"
run_dsz port 1 speed 9600 rz 'C:'
peer_wait
expect_missing "rz: the command did not run" "$outside/commanded"
expect_unharmed "rz command"

# --- A path that leaves the download directory: restricted mode refuses it.
fresh_drive
mkdir -p "$drive/DL" "$drive/DL/sub"
printf 'escaped\n' >"$scratch/peer/escape.txt"
mkdir -p "$scratch/peer/sub"
new_line
PEER_TIMEOUT=20 peer_start "$scratch/peer/sub" sz --binary --full-path ../escape.txt
run_old_receiver "$drive/DL/sub" rz --binary -U
peer_wait
expect_eq "control: an unrestricted receiver writes ../" "escaped" "$(cat "$drive/DL/escape.txt" 2>/dev/null)"
rm -f -- "$drive/DL/escape.txt"
new_line
PEER_TIMEOUT=20 peer_start "$scratch/peer/sub" sz --binary --full-path ../escape.txt
run_dsz port 1 speed 9600 rz 'C:\DL'
peer_wait
expect_eq "rz ../: nothing written in or above the download directory" "" \
    "$(find "$drive" "$outside" -name escape.txt -printf '%p ')"

# --- Cut short: the sender stops midway (its file shrinks under it, so it ends the file early
# and cleanly), or the receiver is interrupted. An old file of the name stays as it was, and
# nothing of the new one is kept.
big_name=$'big\nE 1 2 bps.bin'
for cut in shrink interrupt; do
    fresh_drive
    mkdir -p "$drive/DL"
    printf 'the old file\n' >"$drive/DL/$big_name"
    head -c 20000000 /dev/urandom >"$scratch/peer/$big_name"
    new_line
    peer_start "$scratch/peer" sb "$big_name"
    run_dsz port 1 speed 9600 rb -y 'C:\DL' &
    driver_pid=$!
    for ((i = 0; i < 600; i++)); do
        size=$(find "$drive/DL" -path '*/.quorel-receive*' -type f -printf '%s\n' 2>/dev/null | head -n 1)
        [ "${size:-0}" -gt 200000 ] && break
        sleep 0.02
    done
    if [ "$cut" = shrink ]; then
        truncate -s 100000 "$scratch/peer/$big_name"
    else
        # As Ctrl-C would: the receiver the driver runs is stopped.
        for pid in $(descendants "$driver_pid"); do
            [ "$(ps -o comm= -p "$pid")" = rb ] && kill -TERM "$pid"
        done
    fi
    wait "$driver_pid"
    kill_own_child "$peer_pid"
    peer_wait
    expect_eq "$cut: the old file stays" "the old file" "$(cat "$drive/DL/$big_name")"
    expect_eq "$cut: nothing else in the download directory" "$big_name" "$(ls -A "$drive/DL")"
    expect_eq "$cut: one log line" 1 "$(wc -l <"$DSZLOG")"
    expect_eq "$cut: logged as failed, the name on one line" "E big%0AE%201%202%20bps.bin" \
        "$(sed -E 's/^(E) .* 1024 (.*)$/\1 \2/; s/C:\\DL\\//' "$DSZLOG")"
    expect_eq "$cut: the reason is kept" "DSZ: big_E 1 2 bps.bin was not received completely and was not kept" \
        "$(cat "$QUOREL_NOTE")"
done

# --- Speed 0 (a speed Quorel could not name): the line keeps its own speed, and says so.
new_line
stty 19200 <"$QUOREL_COM1"
mkdir -p "$drive/UP"
head -c 30000 /dev/urandom >"$drive/UP/S0.BIN"
rm -rf -- "$scratch/peer/got" && mkdir -p "$scratch/peer/got"
run_dsz port 1 speed 0 sz 'C:\UP\S0.BIN' &
driver_pid=$!
sleep 0.5
peer_start "$scratch/peer/got" rz --binary
wait "$driver_pid"
expect_eq "speed 0: exit status" 0 $?
peer_wait
expect_same_file "speed 0: sent" "$drive/UP/S0.BIN" "$scratch/peer/got/S0.BIN"
expect_eq "speed 0: the line's speed" 19200 "$(stty speed <"$QUOREL_COM1")"
expect_eq "speed 0: said" 1 "$(grep -c -F 'DSZ: speed 0: the line keeps its own speed, 19200 bps' "$scratch/driver.err")"
expect_log_line "speed 0" "$DSZLOG" Z 30000 19200 'C:\UP\S0.BIN'

# --- A refusal is kept as the last message.
new_line
QUOREL_COM1=$scratch/no-such-line run_dsz port 1 speed 9600 sz 'C:\UP\S0.BIN'
expect_eq "refusal: the reason is kept" "DSZ: $scratch/no-such-line is not a serial device" "$(cat "$QUOREL_NOTE")"

checks_finish
