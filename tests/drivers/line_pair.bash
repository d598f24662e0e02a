# SPDX-License-Identifier: MIT
# Test helpers for transfers over a serial line stood in for by a socat pseudo-terminal pair.
# Sourced by the driver and transfer tests; every process started here is ended by
# line_pair_cleanup (run it from an EXIT trap).
#
#   line_pair_start DIR     makes DIR/com1 (Quorel's end) and DIR/peer (the other side)
#   peer_start DIR CMD...   runs CMD in DIR in the background on the peer end, bounded by a
#                           timeout; a C-Kermit CMD names the line as -l 3
#   peer_wait               waits for it and sets peer_status
#   peer_stop [SIGNAL]      ends a peer left waiting, and the tool under it, then peer_wait
#   PEER_BYTES_PER_SECOND   when set, what an lrzsz peer sends reaches the line at that rate
#
# Both ends stay open in this shell (descriptors 7 and 8) for the whole test, as Quorel keeps
# its port open: a pseudo-terminal whose last descriptor closes drops the bytes still in
# flight, which loses the last handshake of a transfer. Each test makes a fresh pair, so no
# bytes of an earlier test are left in the line.

line_pair_here=$(dirname -- "$(readlink -f -- "${BASH_SOURCE[0]}")")
line_pair_pids=()
peer_pid=""
peer_status=""

source "$line_pair_here/own_child.bash"
PEER_TIMEOUT=${PEER_TIMEOUT:-120}

line_pair_start() {
    local dir=$1 i
    line_pair_dir=$dir
    socat pty,raw,echo=0,link="$dir/com1" pty,raw,echo=0,link="$dir/peer" 2>"$dir/socat.log" &
    line_pair_pids+=($!)
    for ((i = 0; i < 100; i++)); do
        [ -e "$dir/com1" ] && [ -e "$dir/peer" ] && break
        sleep 0.05
    done
    [ -e "$dir/com1" ] && [ -e "$dir/peer" ] || { echo "socat made no pseudo-terminal pair" >&2; return 1; }
    exec 7<>"$dir/com1" 8<>"$dir/peer"
}

# An lrzsz peer reads the line through a pipe: lrzsz flushes its terminal's queues as it ends,
# and on a pseudo-terminal that flush throws away what it has just written and the other end
# has not read yet (its last acknowledgement), which leaves the other side waiting. A real
# serial line drains first, so nothing is lost there. C-Kermit (-l) opens the line itself.
peer_start() {
    local dir=$1
    shift
    case ${1##*/} in
        kermit)
            # C-Kermit is given the line open on descriptor 3 (-l 3). A line it opens by name
            # gets a lock file in the system's lock directory, and one left there by a kermit
            # that was killed, whose process number another program has now, makes it refuse
            # the line ("can't open device").
            (cd -- "$dir" && exec timeout --kill-after=5 "$PEER_TIMEOUT" "$@") \
                <&8 >&8 3<&8 2>>"$line_pair_dir/peer.log" 7>&- 8>&- &
            ;;
        *) (cd -- "$dir" && peer_through_pipe "$@") 2>>"$line_pair_dir/peer.log" 7>&- & ;;
    esac
    peer_pid=$!
    line_pair_pids+=("$peer_pid")
    peer_wait_listening "${1##*/}"
}

# The process id of the peer's TOOL (a process of that name below the peer), if it runs yet.
peer_tool_pid() {
    ps -e -o pid=,ppid=,comm= | awk -v root="$peer_pid" -v tool="${1:0:15}" '
        { parent[$1] = $2; name[$1] = $3 }
        END { for (p in name) if (name[p] == tool) for (q = p; q in parent; q = parent[q]) if (q == root) { print p; exit } }'
}

# Waits (at most 10 s) until the peer's TOOL runs and, for C-Kermit, which sets the line up
# itself, until it has done so and waits on it (sleeping); ends the test when it never does.
peer_wait_listening() {
    local tool=$1 pid i
    for ((i = 0; i < 200; i++)); do
        # A peer that has already ended (a short transfer over a fast line) did its part: how
        # it went is for peer_wait to tell.
        kill -0 "$peer_pid" 2>/dev/null || return 0
        pid=$(peer_tool_pid "$tool")
        if [ -n "$pid" ]; then
            [ "$tool" = kermit ] || return 0
            [ "$(ps -o stat= -p "$pid" | cut -c1)" = S ] && return 0
        fi
        sleep 0.05
    done
    # The test fails here whichever checks it counts with: a transfer against a peer that never
    # listened proves nothing.
    echo "FAIL: the peer's $tool did not start listening within 10 s" >&2
    exit 1
}

# COMMAND with its standard input a pipe from the line and its output on the line; ended
# with its reader when the shell running it is.
peer_through_pipe() {
    local reader tool status=0
    exec 9< <(exec cat <&8)
    reader=$!
    if [ -n "${PEER_BYTES_PER_SECOND:-}" ]; then
        timeout --kill-after=5 "$PEER_TIMEOUT" "$@" <&9 8>&- 9>&- |
            python3 "$line_pair_here/slow_line.py" "$PEER_BYTES_PER_SECOND" >&8 9>&- &
    else
        timeout --kill-after=5 "$PEER_TIMEOUT" "$@" <&9 >&8 8>&- 9>&- &
    fi
    tool=$!
    exec 9<&- 8>&-
    trap 'kill_own_child "$tool"; kill_own_child "$reader"; exit 143' TERM
    wait "$tool" || status=$?
    kill_own_child "$reader"
    return "$status"
}

peer_wait() {
    peer_status=0
    wait "$peer_pid" || peer_status=$?
}

# Sends SIGNAL (default TERM) to the peer and to its children while the peer is still this
# shell's running child, then collects it.
peer_stop() {
    if own_child "$peer_pid"; then
        # shellcheck disable=SC2046 # one number per child
        signal_children_of "${1:-TERM}" "$peer_pid" $(ps -o pid= --ppid "$peer_pid")
        signal_children_of "${1:-TERM}" "$BASHPID" "$peer_pid"
    fi
    peer_wait
}

line_pair_cleanup() {
    local pid
    exec 7>&- 8>&-
    for pid in "${line_pair_pids[@]}"; do
        kill_own_child "$pid"
    done
    for pid in "${line_pair_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    line_pair_pids=()
}
