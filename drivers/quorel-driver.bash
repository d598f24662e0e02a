# Shared pieces of Quorel's protocol drivers, sourced by DSZ and PCKERMIT (never run alone).
#
# Nothing here evaluates an argument: values travel in variables and arrays only.

driver_name=${driver_name:-driver}
driver_dir=$(dirname -- "$(readlink -f -- "${BASH_SOURCE[0]}")")

fail() {
    printf '%s: %s\n' "$driver_name" "$*" >&2
}

# The host device mapped to port P ("1" or "2"); nothing else is ever opened.
serial_device() {
    case $1 in
        1) printf '%s\n' "${QUOREL_COM1:-/dev/ttyS0}" ;;
        2) printf '%s\n' "${QUOREL_COM2:-/dev/ttyS1}" ;;
        *) return 1 ;;
    esac
}

# The helper that turns DOS paths into host paths over Quorel's drive view: QUOREL_HOSTPATH
# when set, else next to the driver's real location, else in the installed bin directory
# beside it, else along PATH.
find_hostpath() {
    local candidate
    for candidate in "${QUOREL_HOSTPATH:-}" "$driver_dir/quorel-hostpath" \
                     "$driver_dir/../../bin/quorel-hostpath"; do
        if [ -n "$candidate" ] && [ -x "$candidate" ]; then
            printf '%s\n' "$candidate"
            return 0
        fi
    done
    command -v quorel-hostpath
}

# host_path [--dir] DOSPATH: prints the host path, or says why not and fails.
host_path() {
    local tool
    tool=$(find_hostpath) || { fail "quorel-hostpath was not found (set QUOREL_HOSTPATH or put it on PATH)"; return 1; }
    "$tool" "$@"
}

# First of the given program names found along PATH (Debian's lrzsz has had both sz and lsz).
find_tool() {
    local name
    for name in "$@"; do
        if command -v -- "$name" >/dev/null 2>&1; then
            command -v -- "$name"
            return 0
        fi
    done
    return 1
}

# Opens the serial device as descriptor 3 and brings it to SPEED when it runs at another one
# (SPEED 0: the line keeps the speed it runs at). Only the speed is touched; the descriptor
# stays open for the whole run, so the device is never closed in between (a close can drop
# DTR and with it a live call).
open_line() {
    local device=$1 speed=$2 current
    # Checked first: opening for reading and writing would make a missing path a plain file.
    if [ ! -c "$device" ]; then
        fail "$device is not a serial device"
        return 1
    fi
    if ! exec 3<>"$device"; then
        fail "cannot open the serial device $device"
        return 1
    fi
    [ "$speed" -ne 0 ] || return 0 # "stty 0" would hang up
    current=$(stty speed <&3 2>/dev/null) || current=""
    if [ "$current" != "$speed" ]; then
        if ! stty "$speed" <&3; then
            fail "cannot set $device to $speed bps"
            return 1
        fi
    fi
}

now_ms() {
    local t
    t=$(date +%s%N)
    printf '%s\n' $((t / 1000000))
}

# log_file_result LETTER BYTES BPS ELAPSED_MS ERRORS NAME: one DSZ log line, appended to the
# DSZLOG file when one is named. The name comes last and runs to the end of the line.
log_file_result() {
    local letter=$1 bytes=$2 bps=$3 elapsed=$4 errors=$5 name=$6 cps
    [ -n "${DSZLOG:-}" ] || return 0
    [ "$elapsed" -gt 0 ] || elapsed=1
    cps=$((bytes * 1000 / elapsed))
    printf '%s %6d %5d bps %4d cps %3d errors %5d %4d %s\n' \
        "$letter" "$bytes" "$bps" "$cps" "$errors" 0 1024 "$name" >>"$DSZLOG" ||
        fail "cannot write the transfer log $DSZLOG"
}

# Lists the regular files directly in DIR as NUL-separated records "INODE SIZE MTIME\tNAME".
snapshot_dir() {
    find "$1" -mindepth 1 -maxdepth 1 -type f -printf '%i %s %T@\t%f\0' 2>/dev/null
}

# received_since BEFORE_FILE DIR: prints "SIZE\tNAME" (NUL-separated) for every file in DIR
# whose inode, size and time were not in the BEFORE snapshot: new or rewritten files. A file
# that only moved aside (a kept older copy) has a known signature and is not counted.
received_since() {
    local before_file=$1 dir=$2 record signature name size
    local -A seen=()
    while IFS= read -r -d '' record; do
        seen[${record%%$'\t'*}]=1
    done <"$before_file"
    while IFS= read -r -d '' record; do
        signature=${record%%$'\t'*}
        name=${record#*$'\t'}
        if [ -z "${seen[$signature]:-}" ]; then
            read -r _ size _ <<<"$signature"
            printf '%s\t%s\0' "$size" "$name"
        fi
    done < <(snapshot_dir "$dir")
}

file_size() {
    stat -c %s -- "$1" 2>/dev/null || printf '0\n'
}

# A DOS directory and a name joined with one backslash.
dos_join() {
    case $1 in
        *\\ | "") printf '%s%s\n' "$1" "$2" ;;
        *) printf '%s\\%s\n' "$1" "$2" ;;
    esac
}

# DSZLOG given as a relative name means the directory the driver was started in.
absolute_log_path() {
    if [ -n "${DSZLOG:-}" ]; then
        case $DSZLOG in
            /*) ;;
            *) DSZLOG=$PWD/$DSZLOG ;;
        esac
    fi
}

# Whether the line on descriptor 3 is a pseudo-terminal (major numbers 136 to 143).
line_is_pseudo_terminal() {
    case $(stat -L -c %t /dev/fd/3 2>/dev/null) in
        88 | 89 | 8a | 8b | 8c | 8d | 8e | 8f) return 0 ;;
    esac
    return 1
}

# run_with_messages COMMAND...: runs the tool on the line (descriptor 3 as its standard input
# and output) with its messages on the terminal as usual and a copy in $scratch/messages.
# Sets tool_status to the tool's exit status.
# lrzsz flushes its input after every acknowledgement and both queues as it ends; a serial
# port drains first, but a pseudo-terminal has no queue to drain, so such a flush throws away
# a block the other side has already sent, or the tool's own last acknowledgement before the
# other side has read it, and a transfer stalls. On a pseudo-terminal the tool therefore reads
# the line through a pipe, where its flushes do nothing, with the line made raw for it.
run_with_messages() {
    local input=3 reader="" saved=""
    if line_is_pseudo_terminal; then
        saved=$(stty -g <&3) && stty raw -echo <&3
        exec 4< <(exec cat <&3)
        reader=$!
        input=4
    fi
    { "$@" <&"$input" 2>&1 >&3 3>&- 4<&-; } | tee -- "$scratch/messages" >&2
    tool_status=${PIPESTATUS[0]}
    if [ -n "$reader" ]; then
        kill "$reader" 2>/dev/null
        exec 4<&-
        [ -n "$saved" ] && stty "$saved" <&3
    fi
    return 0
}

# last_message_field PREFIX: the text after the last "PREFIX" in the tool's messages, up to the
# end of that line (progress lines end in carriage returns).
last_message_field() {
    tr '\r' '\n' <"$scratch/messages" 2>/dev/null | sed -n "s/^.*$1 *//p" | tail -n 1
}

# Where the driver keeps its scratch files for one run; removed on exit.
make_scratch() {
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorel-driver.XXXXXX") || { fail "cannot make a scratch directory"; return 1; }
    trap 'rm -rf -- "$scratch"' EXIT
}
