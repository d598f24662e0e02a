// SPDX-License-Identifier: MIT
// The controlling terminal (/dev/tty) while Quorel runs: opening it, the program's modes,
// writing, measuring, and waiting for input without busy loops.
#pragma once

#include <string>
#include <string_view>

namespace quorel::host {

struct TerminalSize {
    int cols = 0;
    int rows = 0;
    bool operator==(const TerminalSize&) const = default;
};

enum class WaitEnd { input, timeout, signal };

class TtySession {
public:
    TtySession() = default;
    ~TtySession();
    TtySession(const TtySession&) = delete;
    TtySession& operator=(const TtySession&) = delete;

    // Opens /dev/tty (close-on-exec, so children do not inherit it); false and a reason when
    // there is no terminal.
    bool open(std::string* error);
    // Raw-ish input (Ctrl-C still raises SIGINT), application keypad, and the undo of colours
    // and the hidden cursor; the mouse mode is made ready, off.
    void enter_program_modes();
    void set_mouse(bool on);
    void suspend_for_child();
    void resume_after_child();
    // Puts the terminal back as it was found; runs once.
    void restore();

    void write(std::string_view bytes);
    TerminalSize size() const;
    // Waits up to `timeout_ms` (-1: without limit) for bytes from the terminal (appended to
    // `input`) or a signal.
    WaitEnd wait(int timeout_ms, std::string& input);
    int fd() const { return tty_; }

private:
    int tty_ = -1;
    int wake_read_ = -1;
    int wake_write_ = -1;
    int mouse_mode_ = -1;
    bool in_program_modes_ = false;
    bool restored_ = false;
};

} // namespace quorel::host
