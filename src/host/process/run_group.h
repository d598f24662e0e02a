// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

namespace quorel {

// A child run in a process group of its own, the child leading it. Its end is seen without
// reaping it: while the leader is unreaped its process id, which is the group's, cannot be
// given to another process, so a signal to the group reaches only what the run started. Once
// the leader is reaped the number is free again, and a signal to it may reach a stranger (a
// tmux server, another program's child): the group is signalled before, never after.
// Every call is async-signal-safe.

// Whether LEADER has ended (it is left unreaped).
bool leader_ended(pid_t leader) noexcept;

// Whether any process of LEADER's group other than the leader still runs. Those of them that
// are this program's own children (orphans it took over) and have ended are reaped on the way.
bool others_in_group(pid_t leader) noexcept;

// Whether anything of the run still runs: the leader, or the rest of its group.
inline bool run_group_alive(pid_t leader) noexcept { return !leader_ended(leader) || others_in_group(leader); }

// Reaps LEADER once the group has been dealt with; returns its wait status.
int reap_leader(pid_t leader) noexcept;

} // namespace quorel
