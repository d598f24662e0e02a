# SPDX-License-Identifier: MIT
# Signals only for the shell's own running children: once the shell has reaped a process, its
# number may already be another program's (a tmux server of another test).

# Whether PID is still a running child of this shell.
own_child() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    local state=${stat%% *} rest=${stat#* }
    [ "$state" != Z ] && [ "${rest%% *}" = "$BASHPID" ]
}

# Sends SIGNAL (default TERM) to PID while it is a running child of this shell.
kill_own_child() {
    if own_child "$1"; then kill -"${2:-TERM}" "$1" 2>/dev/null || true; fi
}
