// SPDX-License-Identifier: MIT
#include "host/terminal/tty_session.h"

#include "host/terminal/terminal_guard.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace quorel::host {
namespace {

termios program_modes_from(const termios& original) {
    termios t = original;
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    // Ctrl-C stays the break key, raised as SIGINT; the tty must not throw away output that the
    // renderer already counts as shown.
    t.c_lflag |= ISIG | NOFLSH;
    t.c_cc[VINTR] = 3;
    t.c_cc[VQUIT] = _POSIX_VDISABLE;
    t.c_cc[VSUSP] = _POSIX_VDISABLE;
#ifdef VDSUSP
    t.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return t;
}

} // namespace

TtySession::~TtySession() {
    restore();
    if (tty_ >= 0) ::close(tty_);
    if (wake_read_ >= 0) ::close(wake_read_);
    if (wake_write_ >= 0) ::close(wake_write_);
}

bool TtySession::open(std::string* error) {
    // Non-blocking: after a stop and `fg` the bytes a wait saw may have gone to the shell, and
    // a read must not then hang until the next key.
    tty_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (tty_ < 0) {
        if (error) *error = std::string("there is no terminal to draw on (/dev/tty: ") + std::strerror(errno) + ")";
        return false;
    }
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (error) *error = std::string("cannot set up the terminal: ") + std::strerror(errno);
        return false;
    }
    wake_read_ = pipe_fds[0];
    wake_write_ = pipe_fds[1];
    return true;
}

void TtySession::enter_program_modes() {
    termios original{};
    if (tcgetattr(tty_, &original) != 0) return; // not a terminal after all: nothing to switch
    guard::take_terminal(tty_, original, wake_write_);
    in_program_modes_ = true;
    guard::push_termios_mode(program_modes_from(original));
    guard::push_bytes_mode("\x1b=", "\x1b>");          // application keypad
    guard::push_bytes_mode("", "\x1b[0m");             // the program's colours
    guard::push_bytes_mode("", "\x1b[?25h");           // the renderer hides the cursor at will
    mouse_mode_ = guard::push_bytes_mode("\x1b[?1000h\x1b[?1006h", "\x1b[?1006l\x1b[?1000l", false);
}

void TtySession::set_mouse(bool on) { guard::set_mode_active(mouse_mode_, on); }

void TtySession::suspend_for_child() {
    if (in_program_modes_) guard::suspend_modes();
}

void TtySession::resume_after_child() {
    guard::take_foreground();
    if (in_program_modes_) guard::resume_modes();
}

void TtySession::restore() {
    if (restored_ || !in_program_modes_) return;
    restored_ = true;
    guard::restore_terminal();
}

void TtySession::write(std::string_view bytes) {
    while (!bytes.empty() && tty_ >= 0) {
        const ssize_t done = ::write(tty_, bytes.data(), bytes.size());
        if (done < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd out{tty_, POLLOUT, 0};
                ::poll(&out, 1, 100);
                continue;
            }
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
}

TerminalSize TtySession::size() const {
    winsize ws{};
    if (tty_ < 0 || ioctl(tty_, TIOCGWINSZ, &ws) != 0) return {};
    return {ws.ws_col, ws.ws_row};
}

WaitEnd TtySession::wait(int timeout_ms, std::string& input) {
    // Let run in the background after a stop, the program may be brought back with no signal
    // to say so: it looks at the terminal's foreground this often.
    constexpr int away_look_ms = 100;
    const bool away = guard::released_for_stop();
    if (away && (timeout_ms < 0 || timeout_ms > away_look_ms)) timeout_ms = away_look_ms;
    pollfd fds[2] = {{tty_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeout_ms);
    if (away && guard::take_back_if_brought_back()) return WaitEnd::signal; // the screen again
    if (ready < 0) return WaitEnd::signal; // interrupted
    if (ready == 0) return WaitEnd::timeout;
    WaitEnd end = WaitEnd::signal;
    if (fds[1].revents & POLLIN) {
        char drain[64];
        while (::read(wake_read_, drain, sizeof drain) > 0) {
        }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        char buffer[4096];
        const ssize_t got = ::read(tty_, buffer, sizeof buffer);
        if (got > 0) {
            input.append(buffer, static_cast<std::size_t>(got));
            end = WaitEnd::input;
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            guard::end_after_hangup();
        }
    }
    return end;
}

} // namespace quorel::host
