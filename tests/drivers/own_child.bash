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

# Sends SIGNAL (default TERM) to PID while it is a running child of this shell.
kill_own_child() {
    if own_child "$1"; then kill -"${2:-TERM}" "$1" 2>/dev/null || true; fi
}
