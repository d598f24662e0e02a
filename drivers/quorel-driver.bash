# SPDX-License-Identifier: MIT
# Shared pieces of Quorel's protocol drivers, sourced by DSZ and PCKERMIT (never run alone).
#
# Nothing here evaluates an argument: values travel in variables and arrays only.

driver_name=${driver_name:-driver}
driver_dir=$(dirname -- "$(readlink -f -- "${BASH_SOURCE[0]}")")

# say MESSAGE: one line of the driver's on the terminal.
say() {
    printf '%s: %s\n' "$driver_name" "$*" >&2
}

# fail MESSAGE: says why the driver refused or failed, and keeps it as its last message in the
# file QUOREL_NOTE names (one line of printable text, at most 200 bytes) for Quorel to show.
fail() {
    say "$*"
    if [ -n "${QUOREL_NOTE:-}" ]; then
        printf '%s: %s' "$driver_name" "$*" | LC_ALL=C tr -d '\000-\037\177' | head -c 200 >"$QUOREL_NOTE" 2>/dev/null || true
    fi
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

# The helper that moves received files into the download directory: beside quorel-hostpath,
# else where quorel-hostpath is looked for.
find_receive_commit() {
    local hostpath candidate
    hostpath=$(find_hostpath) || hostpath=""
    for candidate in "${hostpath:+$(dirname -- "$hostpath")/quorel-receive-commit}" \
                     "$driver_dir/quorel-receive-commit" "$driver_dir/../../bin/quorel-receive-commit"; do
        if [ -n "$candidate" ] && [ -x "$candidate" ]; then
            printf '%s\n' "$candidate"
            return 0
        fi
    done
    command -v quorel-receive-commit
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

# Opens the serial device as descriptor 3 and brings it to SPEED when it runs at another one.
# Only the speed is touched; the descriptor stays open for the whole run, so the device is
# never closed in between (a close can drop DTR and with it a live call). Speed 0 would hang
# the line up: it means the line's own speed, which stays as it is. line_speed is the speed
# the line then runs at; restore_line puts back every setting the tool changed.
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
    current=$(stty speed <&3 2>/dev/null) || current=""
    line_speed=$speed
    if [ "$speed" -eq 0 ]; then
        line_speed=${current:-0}
        say "speed 0: the line keeps its own speed, $line_speed bps"
    elif [ "$current" != "$speed" ]; then
        if ! stty "$speed" <&3; then
            fail "cannot set $device to $speed bps"
            return 1
        fi
    fi
    # Taken at the speed the line now runs at, so that putting them back keeps that speed.
    line_settings=$(stty -g <&3 2>/dev/null) || line_settings=""
}

# Puts the line's settings back as they were before the tool ran: a tool that leaves
# hang-up-on-close set would drop DTR at the line's last close.
restore_line() {
    if [ -n "${line_settings:-}" ]; then
        stty "$line_settings" <&3 2>/dev/null
    fi
    return 0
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
        "$letter" "$bytes" "$bps" "$cps" "$errors" 0 1024 "$(log_name "$name")" >>"$DSZLOG" ||
        fail "cannot write the transfer log $DSZLOG"
}

# The name as the log holds it: every control character and "%" itself as %XX, so a name
# can never add, end or change a line of the log.
log_name() {
    local LC_ALL=C name=$1 out="" c i
    for ((i = 0; i < ${#name}; i++)); do
        c=${name:i:1}
        case $c in
            [[:cntrl:]] | %) printf -v c '%%%02X' "'$c" ;;
        esac
        out+=$c
    done
    printf '%s' "$out"
}

# The text of the other side made harmless for the terminal: control characters other than
# backspace, tab, line feed and carriage return go, and so do the C1 controls (written as
# UTF-8 or as single bytes), so no escape sequence of remote origin reaches the terminal.
# Passes the text on as it comes, a read at a time, so progress lines show as they change.
terminal_safe() {
    LC_ALL=C perl -e '
        $| = 1;
        my $carry = "";
        while (sysread(STDIN, my $chunk, 4096)) {
            $chunk = $carry . $chunk;
            $carry = $chunk =~ s/\xc2\z// ? "\xc2" : "";
            $chunk =~ s/\xc2[\x80-\x9f]|[\x00-\x07\x0b\x0c\x0e-\x1f\x7f]//g;
            print $chunk;
        }
        print $carry;'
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
    local input=3 reader=""
    if line_is_pseudo_terminal; then
        stty raw -echo <&3
        exec 4< <(exec cat <&3)
        reader=$!
        input=4
    fi
    { "$@" <&"$input" 2>&1 >&3 3>&- 4<&-; } | tee -- "$scratch/messages" | terminal_safe >&2
    tool_status=${PIPESTATUS[0]}
    if [ -n "$reader" ]; then
        kill "$reader" 2>/dev/null
        exec 4<&-
    fi
    restore_line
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
    # Ctrl-C stops the tool, not the driver, which then says what was and was not received.
    trap 'interrupted=1' INT
}

# printable TEXT: TEXT with an underscore for each control character, for the driver's own
# messages.
printable() {
    printf '%s' "$1" | LC_ALL=C tr '\000-\037\177' '[_*]'
}

# Receiving, in three steps: start_receive DIR makes the private directory "incoming" inside
# DIR (on its file system, so a file moves in with one rename) where the tool writes; the tool
# runs there; keep_received then moves in each file the tool received completely, under a
# safe new name (quorel-receive-commit), and removes the rest. Nothing the other side names is
# ever written in DIR itself, so no name of it can be a link, a path, a dot name or one of
# Quorel's own files, and a file cut short never replaces or becomes a file there.
start_receive() {
    receive_dir=$1
    commit_tool=$(find_receive_commit) || { fail "quorel-receive-commit was not found (put it beside quorel-hostpath)"; return 1; }
    incoming=$(mktemp -d "$receive_dir/.quorel-receive.XXXXXX") || { fail "cannot make a receive directory in $target"; return 1; }
    trap 'rm -rf -- "$scratch" "$incoming"' EXIT
    incoming=$(cd -- "$incoming" && pwd -P) || { fail "cannot make a receive directory in $target"; return 1; }
}

# keep_received LETTER ELAPSED DOSDIR: for each file in "incoming", oldest first, asks the
# driver's received_complete NAME SIZE, moves it in under its own name or removes it, and
# logs it (as LETTER or E) under its final name. Sets any_received when it saw a file, and
# file_failed when one was not kept.
keep_received() {
    local letter=$1 elapsed=$2 dos_dir=$3 record name size final options=()
    [ -n "${overwrite:-}" ] && options+=(--replace)
    any_received="" file_failed=""
    while IFS= read -r -d '' record; do
        name=${record#* }
        any_received=1
        size=$(file_size "$incoming/$name")
        if ! received_complete "$name" "$size"; then
            rm -f -- "$incoming/$name"
            file_failed=1
            fail "$(printable "$name") was not received completely and was not kept"
            log_file_result E "$size" "$line_speed" "$elapsed" 1 "$(dos_join "$dos_dir" "$name")"
        elif final=$("$commit_tool" "${options[@]}" "$incoming" "$name" "$receive_dir"); then
            [ "$final" = "$name" ] || say "$(printable "$name") was received as $final"
            log_file_result "$letter" "$size" "$line_speed" "$elapsed" 0 "$(dos_join "$dos_dir" "$final")"
        else
            file_failed=1
            fail "$(printable "$name") could not be moved into $target"
            log_file_result E "$size" "$line_speed" "$elapsed" 1 "$(dos_join "$dos_dir" "$name")"
        fi
    done < <(find "$incoming" -mindepth 1 -maxdepth 1 -type f -printf '%C@ %f\0' | sort -z -n)
}

# read_picked_list @DOSPATH: fills picked_hosts and picked_dos with the host and DOS paths of
# the files picked together, from the list Quorel made for this run (QUOREL_FILE_LIST), each
# checked by quorel-hostpath as the one picked file is. When any of them fails, says why for
# each and fails: then nothing of the batch is sent.
read_picked_list() {
    local tool why
    picked_hosts=() picked_dos=()
    tool=$(find_hostpath) || { fail "quorel-hostpath was not found (set QUOREL_HOSTPATH or put it on PATH)"; return 1; }
    if ! "$tool" --list "$1" >"$scratch/picked" 2>"$scratch/picked-why"; then
        while IFS= read -r why; do say "${why#quorel-hostpath: }"; done <"$scratch/picked-why"
        why=$(head -n 1 "$scratch/picked-why")
        fail "${why#quorel-hostpath: }; nothing was sent"
        return 1
    fi
    mapfile -d '' -t picked_hosts <"$scratch/picked"
    mapfile -t picked_dos <"$QUOREL_FILE_LIST"
    if [ "${#picked_hosts[@]}" -ne "${#picked_dos[@]}" ] || [ "${#picked_hosts[@]}" -eq 0 ]; then
        fail "the list of files $1 could not be read; nothing was sent"
        return 1
    fi
    local i
    for i in "${!picked_hosts[@]}"; do
        [ -f "${picked_hosts[i]}" ] || { fail "${picked_dos[i]} is not a file; nothing was sent"; return 1; }
        [ -r "${picked_hosts[i]}" ] || { fail "${picked_dos[i]} cannot be read; nothing was sent"; return 1; }
    done
}

# log_picked_results LETTER ELAPSED SENT: one log line for each file of the batch, the first
# SENT of them sent, the others failed.
log_picked_results() {
    local letter=$1 elapsed=$2 sent=$3 i
    for i in "${!picked_hosts[@]}"; do
        if [ "$i" -lt "$sent" ]; then
            log_file_result "$letter" "$(file_size "${picked_hosts[i]}")" "$line_speed" "$elapsed" 0 "${picked_dos[i]}"
        else
            log_file_result E 0 "$line_speed" "$elapsed" 1 "${picked_dos[i]}"
        fi
    done
}

# log_refused SPEED ELAPSED TARGET: the failed log line of a run that sent nothing: one for
# each file of the list when TARGET is one ("@..."), else one for TARGET.
log_refused() {
    local names=() name
    case $3 in
        @*) [ -r "${QUOREL_FILE_LIST:-}" ] && mapfile -t names <"$QUOREL_FILE_LIST" ;;
    esac
    [ "${#names[@]}" -gt 0 ] || names=("$3")
    for name in "${names[@]}"; do log_file_result E 0 "$1" "$2" 1 "$name"; done
}
