# SPDX-License-Identifier: MIT
# Signals only for the shell's own running children: once the shell has reaped a process, its
# number may already be another program's (a tmux server of another test).

# The fields of /proc/PID/stat after the process's name: its state first, then its parent's
# number; the twentieth is when it started. Nothing once PID is gone.
process_stat() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    echo "${stat##*) }"
}

# Whether PID is still a running child of this shell.
own_child() {
    local -a fields
    read -r -a fields <<<"$(process_stat "$1")"
    [ "${fields[0]:-Z}" != Z ] && [ "${fields[1]}" = "$BASHPID" ]
}

own_child_here=$(dirname -- "$(readlink -f -- "${BASH_SOURCE[0]}")")

# Sends SIGNAL (default TERM) to each PID that is a running child of PARENT, by a pidfd: the
# shell may reap a child between a look at it and a kill by number.
signal_children_of() {
    local signal=$1 parent=$2
    shift 2
    [ $# -gt 0 ] || return 0
    python3 "$own_child_here/signal_child.py" "$signal" "$parent" "$@" || true
}

# Sends SIGNAL (default TERM) to PID while it is a running child of this shell.
kill_own_child() {
    signal_children_of "${2:-TERM}" "$BASHPID" "$1"
}
