#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The demo line: Quorel on a pseudo-terminal serial line with a real peer on the other end.
#
# demo/ (under the project, kept afterwards) is Quorel's drive C: and current directory:
#   UPLOAD/           files to send (upload path)       DOWNLOAD/    what was received
#   peer-offers/      what the peer sends               peer-received/  what the peer got
#   DSZ, PCKERMIT     the drivers, linked by quorel-drivers; quorel.cfg offers ZModem, YModem
#                     and Kermit
# A socat pair stands in for the line: COM1 is one end, at 9600 bps with the carrier taken as
# up, so Quorel's line detection runs for real. The peer is started per transfer: a watcher
# sees the driver Quorel starts, reads its arguments and runs the matching lrzsz or C-Kermit
# command on the other end (a receiver for an upload, a sender of peer-offers/ for a download).
# Every process the demo starts is ended when it ends.
set -u

root=$(readlink -f -- "$(dirname -- "$0")/..")
build=${QUOREL_BUILD:-$root/build}
quorel=$build/quorel
demo=$root/demo

for program in "$quorel" "$build/DSZ"; do
    [ -x "$program" ] || { echo "demo: $program is missing; run 'make' first" >&2; exit 1; }
done
for tool in socat sz rz sb rb kermit stty; do
    command -v "$tool" >/dev/null || { echo "demo: $tool is missing; run 'make deps' first" >&2; exit 1; }
done

pids=()
cleanup() {
    local pid
    exec 8>&- 2>/dev/null
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf -- "$demo/.line"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# --- The demo folder, made afresh.
rm -rf -- "$demo"
mkdir -p "$demo/UPLOAD" "$demo/DOWNLOAD" "$demo/peer-offers" "$demo/peer-received" "$demo/.line"
cat >"$demo/UPLOAD/HELLO.TXT" <<'EOF'
Hello from Quorel's demo. Upload me with ZModem, YModem or Kermit;
the peer at the other end of the line keeps what it gets in demo/peer-received/.
EOF
head -c 262144 /dev/urandom >"$demo/UPLOAD/random-data.bin"  # shown as RANDOM~1.BIN
cp -- "$root/README.md" "$demo/UPLOAD/README.MD"
cat >"$demo/peer-offers/WELCOME.TXT" <<'EOF'
Welcome! This file came over the demo line from the peer at the other end.
EOF
printf 'Quorel protocol configuration file\0320500%s\n%s\n%s\n' ihc 'C:\UPLOAD' 'C:\DOWNLOAD' \
    >"$demo/quorel.cfg"
QUOREL_BUILD=$build "$root/scripts/quorel-drivers" "$demo" >/dev/null || exit 1

# --- The line.
line=$demo/.line
socat pty,raw,echo=0,link="$line/com1" pty,raw,echo=0,link="$line/peer" 2>"$line/socat.log" &
pids+=($!)
for ((i = 0; i < 100; i++)); do
    [ -e "$line/com1" ] && [ -e "$line/peer" ] && break
    sleep 0.05
done
[ -e "$line/com1" ] && [ -e "$line/peer" ] || { echo "demo: socat made no pseudo-terminal pair" >&2; exit 1; }
stty 9600 <"$line/com1" || exit 1
# The peer end stays open here between peer commands, so no byte in flight is dropped.
exec 8<>"$line/peer"

# --- The peer: one command for the transfer the driver carries out.
peer_command() {
    local driver=$1
    shift
    case ${driver^^}:${5:-}:${1:-} in
        DSZ:sz:*) peer=(rz --binary --rename) where=peer-received ;;
        DSZ:sb:*) peer=(rb --rename) where=peer-received ;;
        DSZ:rz:*) peer=(sz --binary WELCOME.TXT) where=peer-offers ;;
        DSZ:rb:*) peer=(sb WELCOME.TXT) where=peer-offers ;;
        PCKERMIT:*:-s) peer=(kermit -Y -B -q -l 3 -b 9600 -i -r) where=peer-received ;;
        PCKERMIT:*:-r) peer=(kermit -Y -B -q -l 3 -b 9600 -i -s WELCOME.TXT) where=peer-offers ;;
        *) return 1 ;;
    esac
}

# The children of process PID.
children_of() {
    local stat rest
    for stat in /proc/[0-9]*/stat; do
        read -r rest 2>/dev/null <"$stat" || continue
        rest=${rest##*) }
        read -r _ ppid _ <<<"$rest"
        [ "$ppid" = "$1" ] && { stat=${stat#/proc/}; printf '%s\n' "${stat%/stat}"; }
    done
}

# Waits for Quorel (its process id in PID_FILE) to start a driver, then runs the peer for it
# until the driver ends.
watch_for_driver() {
    local pid_file=$1 quorel_pid="" child argv driver seen=""
    for ((i = 0; i < 100; i++)); do
        [ -s "$pid_file" ] && { quorel_pid=$(<"$pid_file"); break; }
        sleep 0.05
    done
    [ -n "$quorel_pid" ] || return 0
    while kill -0 "$quorel_pid" 2>/dev/null; do
        for child in $(children_of "$quorel_pid"); do
            [[ " $seen " == *" $child "* ]] && continue
            mapfile -d '' -t argv <"/proc/$child/cmdline" 2>/dev/null || continue
            # A child not yet turned into its driver is looked at again on the next round.
            while [ ${#argv[@]} -gt 0 ]; do
                driver=${argv[0]##*/}
                argv=("${argv[@]:1}")
                case ${driver^^} in DSZ | PCKERMIT) break ;; esac
            done
            peer_command "$driver" "${argv[@]}" || continue
            seen+=" $child"
            # lrzsz flushes its terminal's queues as it ends, and on this pseudo-terminal that
            # throws away its last acknowledgement before the far end has read it: an lrzsz
            # peer reads the line through a pipe instead. C-Kermit takes the line on descriptor
            # 3: opened by name, a lock file a killed kermit left behind could refuse it.
            local reader=""
            exec 9<&8
            if [ "${peer[0]}" != kermit ]; then
                exec 9< <(exec cat <&8)
                reader=$!
            fi
            (cd -- "$demo/$where" && exec timeout --kill-after=5 600 "${peer[@]}") \
                <&9 >&8 3<&8 2>>"$line/peer.log" 8>&- 9>&- &
            local peer_pid=$!
            exec 9<&-
            while kill -0 "$child" 2>/dev/null; do sleep 0.2; done
            # The driver is done; a peer still waiting for a last handshake is not needed.
            sleep 1
            kill "$peer_pid" $reader 2>/dev/null
            wait "$peer_pid" 2>/dev/null
        done
        sleep 0.1
    done
}

# --- Quorel, in the demo folder, with no argument: the carrier and the speed are detected.
cd -- "$demo" || exit 1
export QUOREL_DRIVES="C=$demo" QUOREL_COM1="$line/com1" QUOREL_COM1_CARRIER=1
export QUOREL_COM2="$line/none" QUOREL_BUILD="$build"
watch_for_driver "$line/quorel.pid" 2>>"$line/watcher.log" &
pids+=($!)
# Quorel has the terminal: it runs in the foreground, and tells the watcher its process id.
bash -c 'echo $$ >"$1"; shift; exec "$@"' _ "$line/quorel.pid" "$quorel" 8>&-
status=$?

# Below Quorel's last screen, which stays on the terminal.
[ -t 1 ] && printf '\033[25;1H\n'
echo "Quorel ended with status $status."
show_folder() {
    local label=$1 dir=$2
    echo "$label $dir/:"
    if [ -n "$(ls -A "$dir")" ]; then ls -l "$dir" | sed 1d | sed 's/^/    /'; else echo "    (nothing)"; fi
}
show_folder "Uploads received by the peer are in" "$demo/peer-received"
show_folder "Downloads are in" "$demo/DOWNLOAD"
echo "The demo folder stays for you to look at: $demo"
