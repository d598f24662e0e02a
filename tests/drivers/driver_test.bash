# SPDX-License-Identifier: MIT
# What every test of a driver on its own starts with: the line pair, the checks, the source
# tree (source_dir) and the build directory, which holds the driver program (DSZ, PCKERMIT).

source "$(dirname -- "${BASH_SOURCE[0]}")/line_pair.bash"
source "$(dirname -- "${BASH_SOURCE[0]}")/check.bash"

source_dir=${QUOREL_SOURCE:-$(readlink -f -- "$(dirname -- "${BASH_SOURCE[0]}")/../..")}
: "${QUOREL_BUILD:?QUOREL_BUILD must name the build directory (for the driver program)}"
[ -x "$QUOREL_BUILD/DSZ" ] && [ -x "$QUOREL_BUILD/PCKERMIT" ] || { echo "no driver program in $QUOREL_BUILD" >&2; exit 1; }

# driver_scratch NAME: the run's scratch directory (kept when KEEP is set), removed with the
# line pair on exit, with drive C and the transfer log DSZLOG in it.
driver_scratch() {
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorel-$1.XXXXXX") || exit 1
    trap 'line_pair_cleanup; [ -n "${KEEP:-}" ] || rm -rf -- "$scratch"' EXIT
    drive=$scratch/c
    export QUOREL_DRIVES="C=$drive"
    export DSZLOG=$scratch/dsz.log
}

# fresh_line FILE...: a new pseudo-terminal pair in $scratch/line as COM1, and the given files
# of the run before removed.
fresh_line() {
    line_pair_cleanup
    rm -rf -- "$scratch/line"
    mkdir -p "$scratch/line"
    line_pair_start "$scratch/line" || exit 1
    export QUOREL_COM1=$scratch/line/com1
    rm -f -- "$@"
}

# The processes below PID, children first.
descendants() {
    local child
    for child in $(ps -o pid= --ppid "$1"); do
        printf '%s\n' "$child"
        descendants "$child"
    done
}
