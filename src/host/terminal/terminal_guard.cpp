// SPDX-License-Identifier: MIT
#include "host/terminal/terminal_guard.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#if __has_include(<linux/kd.h>)
#include <linux/kd.h>
#endif

namespace quorel::host::guard {
namespace {

enum class UndoKind { bytes, termios, sound_off };

struct Mode {
    UndoKind kind = UndoKind::bytes;
    char apply[64]{};
    std::size_t apply_length = 0;
    char undo[64]{};
    std::size_t undo_length = 0;
    volatile sig_atomic_t active = 0;
};

constexpr int max_modes = 16;

struct Guard {
    int tty = -1;
    int wake = -1;
    termios original{};
    termios program{};
    Mode modes[max_modes];
    volatile sig_atomic_t mode_count = 0;
    // Read and set by the program, its signal handlers and a thread that ends it at once.
    std::atomic<sig_atomic_t> suspended{0};
    std::atomic<sig_atomic_t> restored{0};
    std::atomic<long> resuming{0}; // the thread putting the modes back on, while it does
    volatile sig_atomic_t resize_pending = 0;
    volatile sig_atomic_t repaint_pending = 0;
    volatile sig_atomic_t released_for_stop = 0; // the modes were undone for a job-control stop
    volatile sig_atomic_t foreground_child = 0;  // the process group given the foreground
    volatile sig_atomic_t companion_group = 0;   // a driver running beside the program
    std::atomic<volatile int*> break_latch{nullptr};
    bool handlers_installed = false;
    std::terminate_handler previous_terminate = nullptr;
    std::atomic<void (*)() noexcept> on_ending{nullptr};
};

Guard state;
static_assert(std::atomic<sig_atomic_t>::is_always_lock_free && std::atomic<long>::is_always_lock_free,
              "the handlers read them");

constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int fatal_signals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
struct sigaction previous_actions[NSIG];

void write_all(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t done = ::write(fd, data, length);
        if (done < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) { // the terminal is busy: a moment for it to take more
                pollfd out{fd, POLLOUT, 0};
                if (::poll(&out, 1, 100) > 0) continue;
            }
            return; // the terminal is gone; nothing more to do
        }
        data += done;
        length -= static_cast<std::size_t>(done);
    }
}

void apply_mode(const Mode& mode) {
    switch (mode.kind) {
    case UndoKind::bytes: write_all(state.tty, mode.apply, mode.apply_length); break;
    case UndoKind::termios: tcsetattr(state.tty, TCSANOW, &state.program); break;
    case UndoKind::sound_off: break;
    }
}

void undo_mode(const Mode& mode) {
    switch (mode.kind) {
    case UndoKind::bytes: write_all(state.tty, mode.undo, mode.undo_length); break;
    case UndoKind::termios: tcsetattr(state.tty, TCSANOW, &state.original); break;
    case UndoKind::sound_off:
#ifdef KIOCSOUND
        ioctl(state.tty, KIOCSOUND, 0);
#endif
        break;
    }
}

void undo_all() {
    const int saved_errno = errno;
    for (int i = state.mode_count - 1; i >= 0; --i)
        if (state.modes[i].active) undo_mode(state.modes[i]);
    errno = saved_errno;
}

void apply_all() {
    const int saved_errno = errno;
    for (int i = 0; i < state.mode_count; ++i)
        if (state.modes[i].active) apply_mode(state.modes[i]);
    errno = saved_errno;
}

void wake_program() {
    const int saved_errno = errno;
    if (state.wake >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(state.wake, &byte, 1);
    }
    errno = saved_errno;
}

bool in_foreground() { return state.tty >= 0 && tcgetpgrp(state.tty) == getpgrp(); }

// tcsetpgrp and tcsetattr from a background process group raise SIGTTOU, which would stop the
// program; blocked, the call is made.
void set_foreground(pid_t group) {
    sigset_t ttou, saved;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &saved);
    tcsetpgrp(state.tty, group);
    sigprocmask(SIG_SETMASK, &saved, nullptr);
}

void take_foreground_back() {
    if (state.foreground_child == 0) return;
    state.foreground_child = 0;
    const int saved_errno = errno;
    set_foreground(getpgrp());
    errno = saved_errno;
}

long this_thread() { return ::syscall(SYS_gettid); }

// An ending on one thread while another puts the modes back on waits for it (a moment at most),
// so that it undoes the modes as they end up, before the program is gone. Safe in a handler:
// the thread it interrupts is never waited for.
void wait_for_resume_elsewhere() {
    const long self = this_thread();
    for (int i = 0; i < 200; ++i) {
        const long resuming = state.resuming.load();
        if (resuming == 0 || resuming == self) return;
        const timespec pause{0, 1'000'000};
        nanosleep(&pause, nullptr);
    }
}

void emergency_restore() {
    if (state.restored.exchange(1)) return;
    wait_for_resume_elsewhere();
    take_foreground_back();
    undo_all();
}

void on_ending_signal(int signal_number) {
    // Ctrl-\ is handled as Ctrl-C.
    if (signal_number == SIGINT || signal_number == SIGQUIT) {
        if (state.suspended) return; // the child has the terminal and decides for itself
        if (volatile int* latch = state.break_latch.load()) {
            *latch = 1;
            wake_program();
            return;
        }
    }
    if (auto hook = state.on_ending.load()) hook();
    emergency_restore();
    _exit(128 + signal_number);
}

void on_fatal_signal(int signal_number) {
    if (auto hook = state.on_ending.load()) hook();
    emergency_restore();
    // The previous handler (the system's, or a sanitizer's report) takes it from here.
    sigaction(signal_number, &previous_actions[signal_number], nullptr);
    raise(signal_number);
}

void on_resize(int) {
    state.resize_pending = 1;
    wake_program();
}

void on_stop(int);
void on_continue(int);
struct sigaction action_for(void (*handler)(int), int flags);

// Stops the program as SIGTSTP's default does; returns once it is continued.
void stop_now() {
    const int saved_errno = errno;
    struct sigaction stop_default {};
    stop_default.sa_handler = SIG_DFL;
    sigemptyset(&stop_default.sa_mask);
    sigaction(SIGTSTP, &stop_default, nullptr);
    sigset_t tstp, saved;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    raise(SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, &saved); // the stop comes here
    sigprocmask(SIG_SETMASK, &saved, nullptr);
    const struct sigaction again = action_for(on_stop, SA_RESTART);
    sigaction(SIGTSTP, &again, nullptr);
    errno = saved_errno;
}

// A job-control stop: the terminal as it was found while the program is stopped. While a
// child has the terminal the stop is the child's; when it stops, the program stops with it.
void on_stop(int) {
    if (state.restored) return stop_now();
    if (state.suspended) {
        if (state.foreground_child > 0) kill(-state.foreground_child, SIGTSTP);
        return;
    }
    // A driver beside the program is part of the job: it stops with it.
    if (state.companion_group > 0) kill(-state.companion_group, SIGSTOP);
    undo_all();
    state.released_for_stop = 1;
    stop_now();
}

// Let go for a stop and now in the terminal's foreground again: the program's modes again, and
// the whole screen to be sent again.
bool take_back_if_foreground() {
    if (!state.released_for_stop || state.suspended || state.restored || !in_foreground()) return false;
    apply_all();
    state.released_for_stop = 0;
    state.repaint_pending = 1;
    return true;
}

// Continued: the program's modes again, if the program has the terminal's foreground (after
// `bg` it takes them once it is brought back), and the whole screen sent again.
void on_continue(int) {
    take_back_if_foreground();
    if (state.companion_group > 0) kill(-state.companion_group, SIGCONT);
    state.repaint_pending = 1;
    wake_program();
}

void on_terminate() {
    if (auto hook = state.on_ending.load()) hook();
    restore_terminal();
    if (state.previous_terminate) state.previous_terminate();
    std::abort();
}

// What the handlers hold off while they run: an ending, a resize, SIGTTOU, a stop, a continue.
sigset_t held_by_handlers() {
    sigset_t held;
    sigemptyset(&held);
    for (int blocked : ending_signals) sigaddset(&held, blocked);
    for (int blocked : {SIGWINCH, SIGTTOU, SIGCONT, SIGTSTP}) sigaddset(&held, blocked);
    return held;
}

struct sigaction action_for(void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = held_by_handlers();
    if (handler == on_continue) sigdelset(&action.sa_mask, SIGCONT);
    if (handler == on_stop) sigdelset(&action.sa_mask, SIGTSTP);
    action.sa_flags = flags;
    return action;
}

void install(int signal_number, void (*handler)(int), int flags) {
    const struct sigaction action = action_for(handler, flags);
    sigaction(signal_number, &action, &previous_actions[signal_number]);
}

void install_handlers() {
    for (int s : ending_signals) install(s, on_ending_signal, SA_RESTART);
    for (int s : fatal_signals) install(s, on_fatal_signal, 0);
    install(SIGWINCH, on_resize, SA_RESTART);
    install(SIGTSTP, on_stop, SA_RESTART);
    install(SIGCONT, on_continue, SA_RESTART);
    state.previous_terminate = std::set_terminate(on_terminate);
    state.handlers_installed = true;
}

void remove_handlers() {
    if (!state.handlers_installed) return;
    for (int s : ending_signals) sigaction(s, &previous_actions[s], nullptr);
    for (int s : fatal_signals) sigaction(s, &previous_actions[s], nullptr);
    for (int s : {SIGWINCH, SIGTSTP, SIGCONT}) sigaction(s, &previous_actions[s], nullptr);
    std::set_terminate(state.previous_terminate);
    state.handlers_installed = false;
}

bool copy_into(char (&buffer)[64], std::size_t& length, std::string_view text) {
    if (text.size() > sizeof buffer) return false;
    std::memcpy(buffer, text.data(), text.size());
    length = text.size();
    return true;
}

int push(const Mode& filled, bool active) {
    if (state.mode_count >= max_modes) return -1;
    const int index = state.mode_count;
    Mode& mode = state.modes[index];
    mode.kind = filled.kind;
    std::memcpy(mode.apply, filled.apply, sizeof mode.apply);
    mode.apply_length = filled.apply_length;
    std::memcpy(mode.undo, filled.undo, sizeof mode.undo);
    mode.undo_length = filled.undo_length;
    mode.active = 0;
    state.mode_count = index + 1; // the entry is complete before a handler can see it
    set_mode_active(index, active);
    return index;
}

} // namespace

void take_terminal(int tty_fd, const termios& original, int wake_fd) {
    state.tty = tty_fd;
    state.wake = wake_fd;
    state.original = original;
    state.mode_count = 0;
    state.suspended = 0;
    state.restored = 0;
    state.resize_pending = 0;
    state.repaint_pending = 0;
    state.released_for_stop = 0;
    state.foreground_child = 0;
    state.break_latch = nullptr;
    install_handlers();
}

int push_bytes_mode(std::string_view apply, std::string_view undo, bool active) {
    Mode mode;
    if (!copy_into(mode.apply, mode.apply_length, apply) || !copy_into(mode.undo, mode.undo_length, undo)) return -1;
    return push(mode, active);
}

int push_termios_mode(const termios& program_modes) {
    state.program = program_modes;
    Mode mode;
    mode.kind = UndoKind::termios;
    return push(mode, true);
}

int push_sound_off() {
    Mode mode;
    mode.kind = UndoKind::sound_off;
    return push(mode, true);
}

void set_mode_active(int index, bool active) {
    if (index < 0 || index >= state.mode_count) return;
    Mode& mode = state.modes[index];
    if (static_cast<bool>(mode.active) == active) return;
    if (active) {
        mode.active = 1;
        if (!state.suspended && !state.restored) apply_mode(mode);
    } else {
        if (!state.suspended && !state.restored) undo_mode(mode);
        mode.active = 0;
    }
}

void suspend_modes() {
    if (state.suspended || state.restored) return;
    undo_all();
    state.suspended = 1;
}

void resume_modes() {
    state.resuming = this_thread();
    const bool resumed = state.suspended && !state.restored;
    if (resumed) {
        apply_all();
        state.suspended = 0;
    }
    state.resuming = 0;
    // An ending that came meanwhile on another thread waited for this: it undoes the modes.
}

void restore_terminal() {
    if (!state.restored.exchange(1)) {
        wait_for_resume_elsewhere();
        take_foreground_back();
        if (!state.suspended && !state.released_for_stop) undo_all();
    }
    remove_handlers();
}

void give_foreground(int process_group) {
    if (state.restored || process_group <= 0 || !in_foreground()) return;
    state.foreground_child = process_group;
    set_foreground(process_group);
}

void take_foreground() { take_foreground_back(); }

bool released_for_stop() { return state.released_for_stop != 0; }

bool take_back_if_brought_back() {
    if (!state.released_for_stop) return false;
    // As in the handlers: no stop, continue or ending comes between the look and the modes.
    const sigset_t held = held_by_handlers();
    sigset_t saved;
    sigprocmask(SIG_BLOCK, &held, &saved);
    const bool taken = take_back_if_foreground();
    sigprocmask(SIG_SETMASK, &saved, nullptr);
    return taken;
}

void stop_with_child(int process_group) {
    const bool had_foreground = state.foreground_child == process_group;
    take_foreground_back();
    stop_now();
    if (had_foreground) give_foreground(process_group);
}

void run_alongside(int process_group) {
    // Ctrl-Z is the suspend key only while a driver runs beside the program: elsewhere the
    // program's own modes keep it a plain key, as on the PC.
    const bool suspending = process_group > 0;
    state.companion_group = suspending ? process_group : 0;
    const int mode_count = state.mode_count;
    for (int i = 0; i < mode_count; ++i) {
        if (state.modes[i].kind != UndoKind::termios) continue;
        state.program.c_cc[VSUSP] = suspending ? 0x1A : _POSIX_VDISABLE;
        if (state.modes[i].active && !state.suspended && !state.restored && !state.released_for_stop)
            apply_mode(state.modes[i]);
    }
}

void set_break_latch(volatile int* latch) { state.break_latch = latch; }

volatile int* break_latch() { return state.break_latch.load(); }

bool take_screen_lost() {
    if (!state.resize_pending && !state.repaint_pending) return false;
    state.resize_pending = 0;
    state.repaint_pending = 0;
    return true;
}

void set_on_ending(void (*hook)() noexcept) { state.on_ending = hook; }

void end_after_hangup() {
    if (auto hook = state.on_ending.load()) hook();
    emergency_restore();
    _exit(128 + SIGHUP);
}

} // namespace quorel::host::guard
