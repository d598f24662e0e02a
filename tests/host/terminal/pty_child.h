// SPDX-License-Identifier: MIT
// Runs a piece of the terminal host in a child process whose controlling terminal is a fresh
// pseudo-terminal, with the program's modes (and the mouse) on, and reports how it ended, the
// terminal's settings afterwards and every byte it sent.
#pragma once

#include "host/terminal/tty_session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace quorel::host::test {

struct Outcome {
    int status = 0;
    termios after{};
    std::string output;
};

inline bool same_modes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Runs `body` in a child whose controlling terminal is a pseudo-terminal of 80 x 25 that has
// `typed` waiting as input; the child ends with 0 when `body` returns.
inline Outcome run_in_pty(const std::function<void()>& body, termios& before, std::string_view typed = {}) {
    int master = -1, slave = -1;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    tcgetattr(slave, &before);
    if (!typed.empty()) {
        EXPECT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    }
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(master);
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        const int quiet = ::open("/dev/null", O_WRONLY);
        dup2(quiet, STDERR_FILENO); // the system's own report of an abort is not wanted here
        try {
            body();
        } catch (...) {
            _exit(94); // never back into the test program
        }
        _exit(0);
    }
    Outcome outcome;
    char buffer[4096];
    for (;;) {
        pollfd fd{master, POLLIN, 0};
        if (::poll(&fd, 1, 20) <= 0) {
            if (waitpid(pid, &outcome.status, WNOHANG) == pid) break;
            continue;
        }
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0) {
            waitpid(pid, &outcome.status, 0);
            break;
        }
        outcome.output.append(buffer, static_cast<std::size_t>(got));
    }
    tcgetattr(slave, &outcome.after);
    ::close(master);
    ::close(slave);
    return outcome;
}

// Runs `end` in such a child on a session with the program's modes and the mouse on.
inline Outcome run_child(const std::function<void(TtySession&)>& end, termios& before) {
    return run_in_pty(
        [&end] {
            TtySession session;
            if (!session.open(nullptr)) _exit(90);
            session.enter_program_modes();
            session.set_mouse(true);
            termios in_program{};
            tcgetattr(session.fd(), &in_program);
            if (in_program.c_lflag & ICANON) _exit(91); // the program's modes never came on
            end(session);
        },
        before);
}

} // namespace quorel::host::test
