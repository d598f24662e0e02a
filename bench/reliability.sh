#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Transfer reliability through the whole program on the demo line: Quorel in tmux on a socat
# pseudo-terminal pair with the shipped drivers and a real lrzsz or C-Kermit peer, as in
# `make demo`. Runs N uploads and N downloads of a 256 KiB file with each of ZModem, YModem
# and Kermit with the machine as it is, then M of each with every core kept busy, and prints
# how many completed with the right result (Transfer Complete shows the file sent or received,
# the bytes arrived whole, Quorel ended with 0 and the peer with success). The goal is every
# transfer completed: the script ends with 1 and names each kind that missed it.
#
# Usage: bench/reliability.sh BUILD_DIR [N [M]]     (defaults: 50 and 20)
# QUOREL_RELIABILITY_KINDS picks some of the kinds (default "zu zd yu yd ku kd").
set -u

root=$(readlink -f -- "$(dirname -- "$0")/..")
build=$(readlink -f -- "${1:?usage: bench/reliability.sh BUILD_DIR [N [M]]}")
idle_runs=${2:-50}
busy_runs=${3:-20}
read -r -a kinds <<<"${QUOREL_RELIABILITY_KINDS:-zu zd yu yd ku kd}"
log=$build/reliability.log
: >"$log"

export QUOREL_BIN=$build/quorel QUOREL_BUILD=$build QUOREL_SOURCE=$root
export PEER_TIMEOUT=90

# One transfer of KIND (protocol z, y or k; u upload, d download), in a subshell of its own so
# that a failure ends only this run; its reason goes to the log.
run_once() {
    local kind=$1
    (
        source "$root/tests/drivers/quorel_line.bash"
        transfer_setup ihc 'C:\UPLOAD' 'C:\DOWNLOAD'
        mkdir -p "$E2E_DIR/c/UPLOAD" "$E2E_DIR/c/DOWNLOAD" "$E2E_DIR/peer/got"
        head -c 262144 /dev/urandom >"$E2E_DIR/c/UPLOAD/random-data.bin" # RANDOM~1.BIN
        cp -- "$E2E_DIR/c/UPLOAD/random-data.bin" "$E2E_DIR/peer/random-data.bin"
        transfer_start
        e2e_keys "${kind:1:1}"
        e2e_wait_for "Select Protocol"
        case ${kind:0:1} in z) e2e_keys a ;; y) e2e_keys b ;; k) e2e_keys c ;; esac
        case $kind in
            zu | yu | ku) e2e_wait_for "Enter filename:"; e2e_keys -l 'random~1.bin'; e2e_keys Enter ;;
            kd) e2e_wait_for "Enter filename:"; e2e_keys -l 'random.bin'; e2e_keys Enter ;;
        esac
        case $kind in
            zu) peer_start "$E2E_DIR/peer/got" rz --binary --rename ;;
            yu) peer_start "$E2E_DIR/peer/got" rb --rename ;;
            ku) peer_start "$E2E_DIR/peer/got" kermit -Y -B -q -l 3 -b 9600 -i -r ;;
            zd) peer_start "$E2E_DIR/peer" sz --binary random-data.bin ;;
            yd) peer_start "$E2E_DIR/peer" sb random-data.bin ;;
            kd) peer_start "$E2E_DIR/peer" kermit -Y -B -q -l 3 -b 9600 -i -s random-data.bin ;;
        esac
        expect_transfer_complete 120
        local outcome=sent
        [ "${kind:1:1}" = d ] && outcome=received
        [[ "$(trimmed_row 14)" =~ \ 262144\ bytes\ .*\ $outcome$ ]] || e2e_fail "row 14 is \"$(trimmed_row 14)\""
        e2e_keys x
        e2e_expect_status 0
        peer_wait
        [ "$peer_status" = 0 ] || e2e_fail "the peer ended with $peer_status"
        local got
        if [ "${kind:1:1}" = u ]; then
            got=$E2E_DIR/peer/got/random-data.bin
        else
            got=$(find "$E2E_DIR/c/DOWNLOAD" -type f | head -n 1)
        fi
        cmp -s -- "$E2E_DIR/peer/random-data.bin" "$got" || e2e_fail "the bytes differ ($got)"
    ) >>"$log" 2>&1
}

# Every transfer must complete: a kind that failed even once misses the goal.
missed=()

# rounds LABEL N: N runs of each kind, interleaved; prints one line of counts.
rounds() {
    local label=$1 n=$2 kind i
    local -A ok=()
    for kind in "${kinds[@]}"; do ok[$kind]=0; done
    for ((i = 1; i <= n; i++)); do
        for kind in "${kinds[@]}"; do
            echo "== $label run $i $kind" >>"$log"
            if run_once "$kind"; then ok[$kind]=$((ok[$kind] + 1)); fi
        done
    done
    printf '%-22s' "$label ($n each)"
    for kind in "${kinds[@]}"; do printf '  %s %d/%d' "$kind" "${ok[$kind]}" "$n"; done
    printf '\n'
    for kind in "${kinds[@]}"; do
        [ "${ok[$kind]}" = "$n" ] || missed+=("$kind $label: ${ok[$kind]} of $n completed")
    done
}

echo "Transfers on the demo line (z ZModem, y YModem, k Kermit; u upload, d download; 256 KiB):"
[ "$idle_runs" -gt 0 ] && rounds "machine as it is" "$idle_runs"
if [ "$busy_runs" -gt 0 ]; then
    burners=()
    for ((i = 0; i < $(nproc); i++)); do
        timeout 3600 yes >/dev/null &
        burners+=($!)
    done
    rounds "every core busy" "$busy_runs"
    kill "${burners[@]}" 2>/dev/null
    wait "${burners[@]}" 2>/dev/null
fi
echo "Failures, if any, are described in $log"
if [ ${#missed[@]} -gt 0 ]; then
    for goal in "${missed[@]}"; do echo "bench: goal missed: every transfer completes ($goal)" >&2; done
    exit 1
fi
