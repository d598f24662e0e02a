#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The PCKERMIT driver on its own, without Quorel: real Kermit transfers with C-Kermit over a
# pseudo-terminal pair, and a stand-in kermit that records how it was started.
set -u
here=$(dirname -- "$(readlink -f -- "$0")")
source "$here/../drivers/driver_test.bash"
PCKERMIT=$QUOREL_BUILD/PCKERMIT

driver_scratch kermit
mkdir -p "$drive/UP" "$drive/DL" "$scratch/peer"

run_pckermit() {
    (cd -- "$drive" && timeout --kill-after=5 150 "$PCKERMIT" "$@") </dev/null \
        >>"$scratch/driver.out" 2>&1 7>&- 8>&-
}

new_line() {
    fresh_line "$DSZLOG"
}

peer_kermit() {
    local dir=$1
    shift
    peer_start "$dir" kermit -Y -B -q -l 3 -b 9600 -i "$@"
}

# Lock files in the system's lock directory for both ends of the line, as a killed kermit
# leaves them, naming a process that runs now (the first one: C-Kermit takes a lock held by
# one of its forebears for its own). Set where the directory may be written and no lock of
# that name is there; taken away by take_stale_locks, and on any exit.
planted_locks=()
trap 'take_stale_locks; line_pair_cleanup; [ -n "${KEEP:-}" ] || rm -rf -- "$scratch"' EXIT
plant_stale_locks() {
    local end device lock
    for end in com1 peer; do
        device=$(readlink -f -- "$line_pair_dir/$end")
        lock=/var/lock/LCK..${device##*/}
        [ -w /var/lock ] && [ ! -e "$lock" ] || continue
        printf '%10d\n' 1 >"$lock" && planted_locks+=("$lock")
    done
}
take_stale_locks() {
    [ ${#planted_locks[@]} -eq 0 ] || rm -f -- "${planted_locks[@]}"
    planted_locks=()
}

# --- Send a file named by its alias; the peer gets its bytes. Stale lock files for the line
# refuse neither the driver's C-Kermit nor the peer's: both take the line already open.
new_line
rm -rf -- "$scratch/peer/got"
mkdir -p "$scratch/peer/got"
head -c 120000 /dev/urandom >"$drive/UP/longfilename.data"
plant_stale_locks
peer_kermit "$scratch/peer/got" -r
run_pckermit -s 'C:\UP\LONGFI~1.DAT' -l COM1 -c -b 9600 -p n -m 31
expect_eq "send: exit status" 0 $?
peer_wait
take_stale_locks
expect_eq "send: the peer's status" 0 "$peer_status"
expect_same_file "send: received by the peer" "$drive/UP/longfilename.data" "$scratch/peer/got/longfilename.data"
expect_log_line "send" "$DSZLOG" S 120000 9600 'C:\UP\LONGFI~1.DAT'

# --- Receive as the name given; the sender's name does not count.
new_line
head -c 90000 /dev/urandom >"$scratch/peer/offered.bin"
peer_kermit "$scratch/peer" -s offered.bin
run_pckermit -r -a 'C:\DL\GOT.BIN' -l COM1 -c -b 9600 -p n -m 31
expect_eq "receive as: exit status" 0 $?
peer_wait
expect_same_file "receive as: the file" "$scratch/peer/offered.bin" "$drive/DL/GOT.BIN"
expect_missing "receive as: not under the sender's name" "$drive/DL/offered.bin"
expect_log_line "receive as" "$DSZLOG" R 90000 9600 'C:\DL\GOT.BIN'

# --- No name given (the download path and a backslash): the sender's name, without the
# absolute path the sender sends, in the download directory.
new_line
mkdir -p "$scratch/peer/deep"
printf 'kept inside\n' >"$scratch/peer/deep/inside.txt"
peer_kermit "$scratch/peer" -C 'set send pathnames absolute' -s "$scratch/peer/deep/inside.txt"
mkdir -p "$drive/DL2"
run_pckermit -r -a 'C:\DL2\' -l COM1 -c -b 9600 -p n -m 31
expect_eq "receive into the directory: exit status" 0 $?
peer_wait
expect_same_file "receive into the directory: the file" "$scratch/peer/deep/inside.txt" "$drive/DL2/inside.txt"
expect_eq "receive into the directory: nothing else there" "inside.txt" "$(ls -A "$drive/DL2")"
expect_eq "receive into the directory: nothing at the sender's path" "inside.txt" "$(ls -A "$scratch/peer/deep")"
expect_log_line "receive into the directory" "$DSZLOG" R 12 9600 'C:\DL2\inside.txt'
line_pair_cleanup

# --- A stand-in kermit records its arguments and directory and ends with $FAKE_STATUS.
fake=$scratch/fake-bin
mkdir -p "$fake"
cat >"$fake/kermit" <<'EOF'
#!/usr/bin/env bash
{
    # The settings file and the receive directory have random names.
    args=("$@")
    [ "${args[0]}" = -y ] && [ -f "${args[1]}" ] && args[1]=SETTINGS
    printf '[%s]' "${args[@]}"
    printf '\n%s\n%s\n' "$(readlink -f /proc/$$/fd/3)" "${PWD/%\/.quorel-receive.??????/\/RECEIVE}"
} >"$FAKE_RECORD"
exit "${FAKE_STATUS:-0}"
EOF
chmod +x "$fake/kermit"

new_line
export QUOREL_COM2=$scratch/line/peer
com1=$(readlink -f -- "$QUOREL_COM1")
com2=$(readlink -f -- "$QUOREL_COM2")
printf 'x\n' >"$drive/UP/-s \$HOME; x"
settings="[-y][SETTINGS]"

# expected status | kermit's arguments | the line on its descriptor 3 | directory | arguments
# of PCKERMIT, split at ^. Kermit takes the line open on descriptor 3, so it makes no lock
# file of its own beside Quorel's; speed 0 keeps the line's own speed (no -b).
cases=(
    "0|${settings}[-l][3][-b][9600][-p][none][-i][-s][$drive/UP/-s \$HOME; x]|$com1|$drive|-s^C:\\UP\\-s \$HOME; x^-l^COM1^-c^-b^9600^-p^n^-m^31"
    "5|${settings}[-l][3][-b][2400][-p][even][-i][-s][$drive/UP/-s \$HOME; x]|$com2|$drive|-s^\\UP\\-S \$HOME; X^-l^com2^-c^-b^2400^-p^e^-m^31"
    "0|${settings}[-l][3][-b][9600][-p][none][-i][-r][-a][./NEW.TXT]|$com1|$drive/DL/RECEIVE|-r^-a^C:\\DL\\NEW.TXT^-l^COM1^-c^-b^9600^-p^n^-m^31"
    "4|${settings}[-l][3][-b][19200][-p][none][-i][-r]|$com2|$drive/DL/RECEIVE|-r^-a^C:\\DL\\^-l^COM2^-c^-b^19200^-p^n^-m^31"
    "0|${settings}[-l][3][-p][none][-i][-r]|$com1|$drive/DL/RECEIVE|-r^-a^C:\\DL\\^-l^COM1^-c^-b^0^-p^n^-m^31"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r want_status want_args want_line want_dir kermit_args <<<"$entry"
    IFS='^' read -r -a argv <<<"$kermit_args"
    rm -f -- "$scratch/record" "$DSZLOG"
    FAKE_RECORD=$scratch/record FAKE_STATUS=$want_status PATH="$fake:$PATH" run_pckermit "${argv[@]}"
    expect_eq "PCKERMIT ${argv[*]}: exit status" "$want_status" $?
    expect_eq "PCKERMIT ${argv[*]}: what ran" "$(printf '%s\n%s\n%s' "$want_args" "$want_line" "$want_dir")" \
        "$(cat "$scratch/record" 2>/dev/null)"
    if [ "$want_status" -ne 0 ]; then
        [ "${argv[0]}" = -s ] && name=${argv[1]} || name=${argv[2]}
        for ((i = 0; i < ${#argv[@]}; i++)); do [ "${argv[i]}" = -b ] && speed=${argv[i + 1]}; done
        expect_log_line "PCKERMIT ${argv[*]}" "$DSZLOG" E 0 "$speed" "$name"
    fi
done

# The last case ran on COM1 with speed 0, after one at 9600: the line kept its speed (the
# driver's "stty 0" would have hung it up).
expect_eq "speed 0: the line keeps its speed" 9600 "$(stty -F "$com1" speed)"

# Refusals: nothing is run and the status is 1.
refusals=(
    "-s^C:\\UP\\-s \$HOME; x^-l^COM3^-c^-b^9600^-p^n^-m^31"
    "-s^C:\\UP\\-s \$HOME; x^-l^/dev/null^-c^-b^9600^-p^n^-m^31"
    "-s^C:\\UP\\-s \$HOME; x^-l^COM1^-c^-b^fast^-p^n^-m^31"
    "-s^C:\\UP\\-s \$HOME; x^-l^COM1^-c^-b^9600^-p^x^-m^31"
    "-s^C:\\UP\\MISSING.BIN^-l^COM1^-c^-b^9600^-p^n^-m^31"
    "-r^-a^C:\\NOWHERE\\X.BIN^-l^COM1^-c^-b^9600^-p^n^-m^31"
    "-l^COM1^-c^-b^9600^-p^n^-m^31"
    "-s^C:\\UP\\-s \$HOME; x^-l^COM1^-c^-b^9600^-p^n^-m"
    "-s^C:\\UP\\-s \$HOME; x^-l^COM1^-b^9600^-g^x"
)
for refusal in "${refusals[@]}"; do
    IFS='^' read -r -a argv <<<"$refusal"
    rm -f -- "$scratch/record"
    FAKE_RECORD=$scratch/record PATH="$fake:$PATH" run_pckermit "${argv[@]}"
    expect_eq "PCKERMIT ${argv[*]}: refused" 1 $?
    expect_missing "PCKERMIT ${argv[*]}: nothing ran" "$scratch/record"
done

# A port mapped to a device that is not there: refused, and no file appears in its place.
rm -f -- "$scratch/record"
QUOREL_COM1=$scratch/no-such-line FAKE_RECORD=$scratch/record PATH="$fake:$PATH" \
    run_pckermit -s "C:\UP\-s \$HOME; x" -l COM1 -c -b 9600 -p n -m 31
expect_eq "missing device: refused" 1 $?
expect_missing "missing device: nothing ran" "$scratch/record"
expect_missing "missing device: not made" "$scratch/no-such-line"

# A scratch directory whose name C-Kermit would read in its settings (a backslash, braces):
# refused, and nothing ran.
odd_tmp=$scratch/'tmp\{x}'
mkdir -p -- "$odd_tmp"
rm -f -- "$scratch/record"
TMPDIR=$odd_tmp FAKE_RECORD=$scratch/record PATH="$fake:$PATH" \
    run_pckermit -s "C:\UP\-s \$HOME; x" -l COM1 -c -b 9600 -p n -m 31
expect_eq "scratch name C-Kermit reads: refused" 1 $?
expect_missing "scratch name C-Kermit reads: nothing ran" "$scratch/record"
expect_eq "scratch name C-Kermit reads: nothing left" "" "$(ls -A -- "$odd_tmp")"

checks_finish
