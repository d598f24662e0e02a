#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The DSZ driver on its own, without Quorel: real ZModem and YModem transfers with lrzsz over a
# pseudo-terminal pair, and a stand-in lrzsz that records how it was started.
set -u
here=$(dirname -- "$(readlink -f -- "$0")")
source "$here/../drivers/driver_test.bash"
DSZ=$QUOREL_BUILD/DSZ

driver_scratch dsz
mkdir -p "$drive/UP" "$drive/DL" "$scratch/peer/sub"

# Runs the driver from the drive's root, as Quorel runs it from its current directory.
run_dsz() {
    (cd -- "$drive" && timeout --kill-after=5 150 "$DSZ" "$@") 2>>"$scratch/driver.err" 7>&- 8>&-
}

# Waits (at most 10 s) until the tool the driver runs is sending HOST_FILE: on a busy machine the
# driver can take longer to start than the receiver, and lrzsz copes badly with a receiver
# that started first.
wait_for_sender() {
    local host_file=$1 i
    for ((i = 0; i < 200; i++)); do
        ps -ww -eo args= | grep -qF -- "-- $host_file" && return 0
        sleep 0.05
    done
    check_fail "the sender of $host_file never started"
    return 1
}

new_line() {
    fresh_line "$DSZLOG"
}

# --- ZModem send: names with blanks, quotes, $, ;, * and a leading dash are sent as they are.
for name in "we ird*\$;x 'q\".bin" "-rf keep.bin"; do
    new_line
    rm -rf -- "$scratch/peer/got"
    mkdir -p "$scratch/peer/got"
    head -c 300000 /dev/urandom >"$drive/UP/$name"
    run_dsz port 1 speed 9600 sz "C:\\UP\\$name" &
    driver_pid=$!
    wait_for_sender "$drive/UP/$name"
    # As a terminal program answers a sender: the receiver starts once the sender is there.
    peer_start "$scratch/peer/got" rz --binary
    wait "$driver_pid"
    expect_eq "sz $name: exit status" 0 $?
    peer_wait
    expect_eq "sz $name: the peer's status" 0 "$peer_status"
    expect_same_file "sz $name: received by the peer" "$drive/UP/$name" "$scratch/peer/got/$name"
    expect_log_line "sz $name" "$DSZLOG" Z 300000 9600 "C:\\UP\\$name"
done

# --- ZModem receive: every file lands in the download directory, one log line each.
new_line
head -c 400000 /dev/urandom >"$scratch/peer/second.bin"
printf 'a few words\n' >"$scratch/peer/a b;c.txt"
peer_start "$scratch/peer" sz --binary "a b;c.txt" second.bin
run_dsz port 1 speed 9600 rz 'C:\DL'
expect_eq "rz: exit status" 0 $?
peer_wait
expect_eq "rz: the peer's status" 0 "$peer_status"
expect_same_file "rz: first file" "$scratch/peer/a b;c.txt" "$drive/DL/a b;c.txt"
expect_same_file "rz: second file" "$scratch/peer/second.bin" "$drive/DL/second.bin"
expect_log_line "rz first" "$DSZLOG" Z 12 9600 'C:\DL\a b;c.txt'
expect_log_line "rz second" "$DSZLOG" Z 400000 9600 'C:\DL\second.bin'
expect_eq "rz: log lines" 2 "$(wc -l <"$DSZLOG")"

# --- YModem both ways.
new_line
rm -rf -- "$scratch/peer/got"
mkdir -p "$scratch/peer/got"
head -c 50000 /dev/urandom >"$drive/UP/YSEND.BIN"
run_dsz port 1 speed 9600 sb -y 'C:\UP\YSEND.BIN' &
driver_pid=$!
wait_for_sender "$drive/UP/YSEND.BIN"
peer_start "$scratch/peer/got" rb
wait "$driver_pid"
expect_eq "sb: exit status" 0 $?
peer_wait
expect_eq "sb: the peer's status" 0 "$peer_status"
expect_same_file "sb: received by the peer" "$drive/UP/YSEND.BIN" "$scratch/peer/got/YSEND.BIN"
expect_log_line "sb" "$DSZLOG" S 50000 9600 'C:\UP\YSEND.BIN'

new_line
head -c 70000 /dev/urandom >"$scratch/peer/yget.bin"
peer_start "$scratch/peer" sb yget.bin
run_dsz port 1 speed 9600 rb -y 'C:\DL'
expect_eq "rb: exit status" 0 $?
peer_wait
expect_same_file "rb: received" "$scratch/peer/yget.bin" "$drive/DL/yget.bin"
expect_log_line "rb" "$DSZLOG" R 70000 9600 'C:\DL\yget.bin'

# --- A sender that names a path outside the download directory gets nothing written.
new_line
printf 'not for you\n' >"$scratch/peer/outside.txt"
before=$(find "$scratch" -name outside.txt | sort)
PEER_TIMEOUT=20 peer_start "$scratch/peer/sub" sz --binary --full-path ../outside.txt
run_dsz port 1 speed 9600 rz 'C:\DL'
status=$?
[ "$status" -ne 0 ]
expect_eq "rz of ../outside.txt: failed" 0 $?
expect_eq "rz of ../outside.txt: no new file anywhere" "$before" "$(find "$scratch" -name outside.txt | sort)"
expect_log_line "rz of ../outside.txt" "$DSZLOG" E 0 9600 'C:\DL\../outside.txt'
line_pair_cleanup

# --- A stand-in lrzsz records its arguments, its line and its directory, and ends with the
# status in $FAKE_STATUS, so the driver's handling is seen exactly.
fake=$scratch/fake-bin
mkdir -p "$fake"
cat >"$fake/fake-lrzsz" <<'EOF'
#!/usr/bin/env bash
# The line it writes to (on a pseudo-terminal it reads the line through a pipe).
line=$(readlink -f /proc/$$/fd/1)
{
    printf '%s\n' "$(basename "$0")"
    printf '[%s]' "$@"
    # A receiver runs in the driver's private receive directory, whose name is random.
    printf '\n%s\n%s\n' "$line" "${PWD/%\/.quorel-receive.??????/\/RECEIVE}"
    # The line as its output blocks (O_NONBLOCK is 04000): lrzsz takes a full line for an error.
    flags=$(awk '/^flags:/ { print $2 }' /proc/$$/fdinfo/1)
    (( 8#$flags & 8#4000 )) && echo non-blocking || echo blocking
} >"$FAKE_RECORD"
exit "${FAKE_STATUS:-0}"
EOF
chmod +x "$fake/fake-lrzsz"
for tool in sz rz sb rb; do ln -sf fake-lrzsz "$fake/$tool"; done

new_line
export QUOREL_COM2=$scratch/line/peer
com1=$(readlink -f "$QUOREL_COM1")
com2=$(readlink -f "$QUOREL_COM2")
printf 'x\n' >"$drive/UP/-rf x"

# expected status | tool | its arguments | line | directory | arguments of DSZ, split at ^
cases=(
    "0|sz|[--binary][--][$drive/UP/-rf x]|$com1|$drive|port^1^speed^9600^sz^C:\\UP\\-rf x"
    "7|sz|[--binary][--][$drive/UP/-rf x]|$com2|$drive|port^2^speed^2400^sz^C:\\UP\\-RF X"
    "0|sb|[--binary][--overwrite][--1k][--][$drive/UP/-rf x]|$com1|$drive|port^1^speed^9600^sb^-y^\\UP\\-rf x"
    "0|rz|[--binary][--restricted][--restricted]|$com1|$drive/DL/RECEIVE|port^1^speed^9600^rz^C:\\DL"
    "3|rb|[--binary][--restricted][--restricted]|$com2|$drive/DL/RECEIVE|port^2^speed^19200^rb^-y^c:\\dl"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r want_status want_tool want_args want_line want_dir dsz_args <<<"$entry"
    IFS='^' read -r -a argv <<<"$dsz_args"
    rm -f -- "$scratch/record" "$DSZLOG"
    FAKE_RECORD=$scratch/record FAKE_STATUS=$want_status PATH="$fake:$PATH" run_dsz "${argv[@]}"
    expect_eq "DSZ ${argv[*]}: exit status" "$want_status" $?
    expect_eq "DSZ ${argv[*]}: what ran" "$(printf '%s\n%s\n%s\n%s\nblocking' "$want_tool" "$want_args" "$want_line" "$want_dir")" \
        "$(cat "$scratch/record" 2>/dev/null)"
    if [ "$want_status" -ne 0 ] && [ "${want_tool#s}" != "$want_tool" ]; then
        expect_log_line "DSZ ${argv[*]}" "$DSZLOG" E 0 "${argv[3]}" "${argv[-1]}"
    fi
done

# The line is brought to the given speed and nothing else of its settings changes.
stty 2400 <"$QUOREL_COM1"
settings_2400=$(stty -g <"$QUOREL_COM1")
FAKE_RECORD=$scratch/record PATH="$fake:$PATH" run_dsz port 1 speed 2400 sz 'C:\UP\-rf x'
expect_eq "same speed: settings unchanged" "$settings_2400" "$(stty -g <"$QUOREL_COM1")"
FAKE_RECORD=$scratch/record PATH="$fake:$PATH" run_dsz port 1 speed 9600 sz 'C:\UP\-rf x'
expect_eq "new speed: line speed" 9600 "$(stty speed <"$QUOREL_COM1")"
stty 2400 <"$QUOREL_COM1"
expect_eq "new speed: only the speed changed" "$settings_2400" "$(stty -g <"$QUOREL_COM1")"

# Refusals: nothing is run, the status is 1, and a file that was named is logged as failed.
refusals=(
    "port^3^speed^9600^sz^C:\\UP\\-rf x"
    "port^1^speed^fast^sz^C:\\UP\\-rf x"
    "port^1^speed^9600^zz^C:\\UP\\-rf x"
    "port^1^speed^9600^sz^C:\\UP\\MISSING.BIN"
    "port^1^speed^9600^rz^C:\\NOWHERE"
    "port^1^speed^9600^sz"
    "port^1^speed^9600^sz^C:\\UP\\-rf x^C:\\UP\\-rf x"
    "port^1^speed^9600^rz^C:\\UP\\-rf x"
)
for refusal in "${refusals[@]}"; do
    IFS='^' read -r -a argv <<<"$refusal"
    rm -f -- "$scratch/record" "$DSZLOG"
    FAKE_RECORD=$scratch/record PATH="$fake:$PATH" run_dsz "${argv[@]}"
    expect_eq "DSZ ${argv[*]}: refused" 1 $?
    expect_missing "DSZ ${argv[*]}: nothing ran" "$scratch/record"
done
# A port mapped to a device that is not there: refused, and no file appears in its place.
rm -f -- "$scratch/record"
QUOREL_COM1=$scratch/no-such-line FAKE_RECORD=$scratch/record PATH="$fake:$PATH" \
    run_dsz port 1 speed 9600 sz 'C:\UP\-rf x'
expect_eq "missing device: refused" 1 $?
expect_missing "missing device: nothing ran" "$scratch/record"
expect_missing "missing device: not made" "$scratch/no-such-line"
rm -f -- "$DSZLOG"
FAKE_RECORD=$scratch/record PATH="$fake:$PATH" run_dsz port 1 speed 9600 sz 'C:\UP\MISSING.BIN'
expect_log_line "missing file" "$DSZLOG" E 0 9600 'C:\UP\MISSING.BIN'

# Run under a name of neither driver: refused, and the name, whatever it holds, shown harmless.
odd_name=$'x\e]0;owned\ay'
ln -sf -- "$DSZ" "$scratch/$odd_name"
said=$("$scratch/$odd_name" 2>&1 >/dev/null)
expect_eq "another name: refused" 1 $?
expect_eq "another name: shown harmless" "quorel driver: run it as DSZ or PCKERMIT, not as X_]0;OWNED_Y" "$said"

checks_finish
