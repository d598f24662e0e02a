// SPDX-License-Identifier: MIT
// SIGINT, SIGTERM and SIGHUP (Ctrl-C, Esc's end of the transfer, a hang-up) and SIGCHLD are
// taken as events on a descriptor, never as interruptions: the driver looks at them while a
// tool runs and between the files it keeps, so it ends within a second in every phase and
// still says what was and was not received.
#pragma once

namespace quorel {

// Blocks the signals and opens the descriptor; call once, first. A child unblocks them.
void take_stop_signals();

// The descriptor that becomes readable when one of the signals came (-1 before the call).
int stop_signal_fd();

// Reads what came without waiting: the stop signal seen so far (0 for none). A SIGCHLD read
// here is remembered for the tool runner.
int stop_signal();

// Remembers a stop signal read elsewhere.
void note_stop_signal(int signal);

// Undoes take_stop_signals in a child before it runs a program.
void release_stop_signals_in_child();

} // namespace quorel
