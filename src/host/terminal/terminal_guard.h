// SPDX-License-Identifier: MIT
// The process-wide part of the terminal that signal handlers reach: the stack of terminal modes
// the program switched on, each with its undo, and the handlers that put the terminal back on
// every end (SIGTERM, SIGHUP, SIGINT and SIGQUIT outside the break trap, fatal signals, an
// uncaught exception) and for a job-control stop (SIGTSTP, SIGCONT). Everything a handler runs here is async-signal-safe: fixed buffers, write(2),
// tcsetattr(3), ioctl(2).
#pragma once

#include <string_view>
#include <termios.h>

namespace quorel::host::guard {

// Takes charge of the terminal at `tty_fd`, whose modes at this moment are the ones to give
// back; `wake_fd` is the write end of the pipe that wakes the program's waits on a signal.
// Installs the handlers.
void take_terminal(int tty_fd, const termios& original, int wake_fd);

// Switches a mode on and pushes its undo. Returns its place on the stack (-1 when full).
int push_bytes_mode(std::string_view apply, std::string_view undo, bool active = true);
int push_termios_mode(const termios& program_modes);
// On a Linux console: the undo silences the speaker.
int push_sound_off();
// Turns a mode on or off where it stands on the stack (the mouse comes and goes).
void set_mode_active(int index, bool active);

// Normal modes for a child program, and back. While the child has the terminal, Ctrl-C and
// Ctrl-\ are the child's (Quorel ignores its SIGINT and SIGQUIT).
void suspend_modes();
void resume_modes();

// The child's process group gets the terminal's foreground (its keys, Ctrl-C, Ctrl-Z), if the
// program has it; take_foreground() takes it back, as every end of the program does.
void give_foreground(int process_group);
void take_foreground();
// The child stopped (Ctrl-Z): the program stops too, as SIGTSTP stops it, and once continued
// gives the child the foreground again.
void stop_with_child(int process_group);
// Whether the program was stopped and continued without the terminal's foreground (`bg`): it
// draws nothing until it has the terminal again.
bool released_for_stop();
// Let go for a stop and now in the terminal's foreground again: takes the program's modes
// back, marks the screen to be sent whole, and answers true. The shell's `fg` sends no SIGCONT
// to a job that runs in the background, so the program's waits look for this themselves.
bool take_back_if_brought_back();

// Runs the whole stack, top down, and gives the signals back their previous handlers. Safe to
// call more than once.
void restore_terminal();

// A driver runs in `process_group` beside the program, which keeps the terminal (0: no longer):
// Ctrl-Z stops the program and that group as one job, and continuing the program continues it.
void run_alongside(int process_group);

// Ctrl-C stores 1 into `latch` from now on instead of ending the program; null ends the trap.
void set_break_latch(volatile int* latch);
volatile int* break_latch();

// Whether the terminal's size changed (SIGWINCH), or it was given back after a stop (SIGCONT),
// since the last call: either way what it shows is to be sent again whole.
bool take_screen_lost();

// Runs first when a signal or a hang-up ends the program: for ending the child program that
// has the terminal. Must be async-signal-safe.
void set_on_ending(void (*hook)() noexcept);

// The terminal went away: restore what can be restored and end as SIGHUP would.
[[noreturn]] void end_after_hangup();

} // namespace quorel::host::guard
