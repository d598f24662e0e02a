// The process-wide part of the terminal that signal handlers reach: the stack of terminal modes
// the program switched on, each with its undo, and the handlers that put the terminal back on
// every end (SIGTERM, SIGHUP, SIGINT outside the break trap, fatal signals, an uncaught
// exception). Everything a handler runs here is async-signal-safe: fixed buffers, write(2),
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

// Normal modes for a child program, and back. While the child has the terminal, Ctrl-C is the
// child's (Quorel ignores its SIGINT).
void suspend_modes();
void resume_modes();

// Runs the whole stack, top down, and gives the signals back their previous handlers. Safe to
// call more than once.
void restore_terminal();

// Ctrl-C stores 1 into `latch` from now on instead of ending the program; null ends the trap.
void set_break_latch(volatile int* latch);

// Whether the terminal's size changed since the last call (SIGWINCH).
bool take_resize();

// Runs first when a signal or a hang-up ends the program: for ending the child program that
// has the terminal. Must be async-signal-safe.
void set_on_ending(void (*hook)() noexcept);

// The terminal went away: restore what can be restored and end as SIGHUP would.
[[noreturn]] void end_after_hangup();

} // namespace quorel::host::guard
