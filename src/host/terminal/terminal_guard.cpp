#include "host/terminal/terminal_guard.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <sys/ioctl.h>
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
    volatile sig_atomic_t suspended = 0;
    volatile sig_atomic_t restored = 0;
    volatile sig_atomic_t resize_pending = 0;
    std::atomic<volatile int*> break_latch{nullptr};
    bool handlers_installed = false;
    std::terminate_handler previous_terminate = nullptr;
    std::atomic<void (*)() noexcept> on_ending{nullptr};
};

Guard state;

constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int fatal_signals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
struct sigaction previous_actions[NSIG];

void write_all(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t done = ::write(fd, data, length);
        if (done < 0) {
            if (errno == EINTR) continue;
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

void wake_program() {
    const int saved_errno = errno;
    if (state.wake >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(state.wake, &byte, 1);
    }
    errno = saved_errno;
}

void emergency_restore() {
    if (state.restored) return;
    state.restored = 1;
    undo_all();
}

void on_ending_signal(int signal_number) {
    if (signal_number == SIGINT) {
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
    emergency_restore();
    // The previous handler (the system's, or a sanitizer's report) takes it from here.
    sigaction(signal_number, &previous_actions[signal_number], nullptr);
    raise(signal_number);
}

void on_resize(int) {
    state.resize_pending = 1;
    wake_program();
}

void on_terminate() {
    restore_terminal();
    if (state.previous_terminate) state.previous_terminate();
    std::abort();
}

void install(int signal_number, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int blocked : ending_signals) sigaddset(&action.sa_mask, blocked);
    sigaddset(&action.sa_mask, SIGWINCH);
    action.sa_flags = flags;
    sigaction(signal_number, &action, &previous_actions[signal_number]);
}

void install_handlers() {
    for (int s : ending_signals) install(s, on_ending_signal, SA_RESTART);
    for (int s : fatal_signals) install(s, on_fatal_signal, 0);
    install(SIGWINCH, on_resize, SA_RESTART);
    state.previous_terminate = std::set_terminate(on_terminate);
    state.handlers_installed = true;
}

void remove_handlers() {
    if (!state.handlers_installed) return;
    for (int s : ending_signals) sigaction(s, &previous_actions[s], nullptr);
    for (int s : fatal_signals) sigaction(s, &previous_actions[s], nullptr);
    sigaction(SIGWINCH, &previous_actions[SIGWINCH], nullptr);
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
    if (!state.suspended || state.restored) return;
    for (int i = 0; i < state.mode_count; ++i)
        if (state.modes[i].active) apply_mode(state.modes[i]);
    state.suspended = 0;
}

void restore_terminal() {
    if (!state.restored) {
        state.restored = 1;
        if (!state.suspended) undo_all();
    }
    remove_handlers();
}

void set_break_latch(volatile int* latch) { state.break_latch = latch; }

bool take_resize() {
    if (!state.resize_pending) return false;
    state.resize_pending = 0;
    return true;
}

void set_on_ending(void (*hook)() noexcept) { state.on_ending = hook; }

void end_after_hangup() {
    if (auto hook = state.on_ending.load()) hook();
    emergency_restore();
    _exit(128 + SIGHUP);
}

} // namespace quorel::host::guard
