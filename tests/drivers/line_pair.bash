# Test helpers for transfers over a serial line stood in for by a socat pseudo-terminal pair.
# Sourced by the driver and transfer tests; every process started here is ended by
# line_pair_cleanup (run it from an EXIT trap).
#
#   line_pair_start DIR     makes DIR/com1 (Quorel's end) and DIR/peer (the other side)
#   peer_start DIR CMD...   runs CMD in DIR in the background on the peer end, bounded by a
#                           timeout
#   peer_wait               waits for it and sets peer_status
#
# Both ends stay open in this shell (descriptors 7 and 8) for the whole test, as Quorel keeps
# its port open: a pseudo-terminal whose last descriptor closes drops the bytes still in
# flight, which loses the last handshake of a transfer. Each test makes a fresh pair, so no
# bytes of an earlier test are left in the line.

line_pair_pids=()
peer_pid=""
peer_status=""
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

peer_start() {
    local dir=$1
    shift
    (cd -- "$dir" && exec timeout --kill-after=5 "$PEER_TIMEOUT" "$@") \
        <&8 >&8 2>>"$line_pair_dir/peer.log" 7>&- 8>&- &
    peer_pid=$!
    line_pair_pids+=("$peer_pid")
    # Gives the peer a moment to open its end and start listening.
    sleep 0.3
}

peer_wait() {
    peer_status=0
    wait "$peer_pid" || peer_status=$?
}

line_pair_cleanup() {
    local pid
    exec 7>&- 8>&-
    for pid in "${line_pair_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${line_pair_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    line_pair_pids=()
}
