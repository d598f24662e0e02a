// The terminal comes back as it was found however the program ends. Each case runs a child
// process whose controlling terminal is a fresh pseudo-terminal, switches the program's modes
// on there, and ends in its own way; the parent then reads the terminal's settings and what
// the child sent last.
#include "host/terminal/terminal_guard.h"
#include "host/terminal/tty_session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace quorel::host {
namespace {

volatile int break_latch = 0;

struct Ending {
    const char* name;
    std::function<void(TtySession&)> end; // runs in the child, after the modes are on
    int exit_code;                          // -1: ended by a signal or a sanitizer's report
};

struct Outcome {
    int status = 0;
    termios after{};
    std::string output;
};

bool same_modes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

Outcome run_child(const Ending& ending, termios& before) {
    int master = -1, slave = -1;
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    tcgetattr(slave, &before);
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(master);
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        const int quiet = ::open("/dev/null", O_WRONLY);
        dup2(quiet, STDERR_FILENO); // the system's own report of an abort is not wanted here
        TtySession session;
        if (!session.open(nullptr)) _exit(90);
        session.enter_program_modes();
        session.set_mouse(true);
        termios in_program{};
        tcgetattr(slave, &in_program);
        if (in_program.c_lflag & ICANON) _exit(91); // the program's modes never came on
        try {
            ending.end(session);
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

class TerminalEnding : public ::testing::TestWithParam<Ending> {};

TEST_P(TerminalEnding, TerminalIsRestored) {
    termios before{};
    const Outcome outcome = run_child(GetParam(), before);
    if (GetParam().exit_code >= 0) {
        ASSERT_TRUE(WIFEXITED(outcome.status)) << "signal " << WTERMSIG(outcome.status);
        EXPECT_EQ(WEXITSTATUS(outcome.status), GetParam().exit_code);
    } else {
        EXPECT_FALSE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0);
    }
    EXPECT_TRUE(same_modes(before, outcome.after));
    // The undo stack ran top down: mouse off, cursor shown, colours reset, numeric keypad.
    const std::string undo = "\x1b[?1006l\x1b[?1000l\x1b[?25h\x1b[0m\x1b>";
    ASSERT_GE(outcome.output.size(), undo.size());
    EXPECT_EQ(outcome.output.substr(outcome.output.size() - undo.size()), undo);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TerminalEnding,
    ::testing::Values(
        Ending{"normal_end", [](TtySession& s) { s.restore(); }, 0},
        Ending{"sigterm", [](TtySession&) { raise(SIGTERM); }, 128 + SIGTERM},
        Ending{"sighup", [](TtySession&) { raise(SIGHUP); }, 128 + SIGHUP},
        Ending{"sigint_outside_break_trap", [](TtySession&) { raise(SIGINT); }, 128 + SIGINT},
        Ending{"sigint_in_break_trap_sets_latch",
               [](TtySession& s) {
                   guard::set_break_latch(&break_latch);
                   raise(SIGINT);
                   guard::set_break_latch(nullptr);
                   s.restore();
                   _exit(break_latch == 1 ? 0 : 92);
               },
               0},
        Ending{"sigint_while_a_child_has_the_terminal",
               [](TtySession& s) {
                   s.suspend_for_child();
                   raise(SIGINT);
                   s.resume_after_child();
                   s.restore();
               },
               0},
        Ending{"uncaught_exception",
               [](TtySession&) { std::thread([] { throw std::runtime_error("unexpected"); }).join(); }, -1},
        Ending{"segmentation_fault", [](TtySession&) { raise(SIGSEGV); }, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalChild, ChildGetsNormalModesAndProgramModesReturn) {
    termios before{};
    const Outcome outcome = run_child(Ending{"child",
                                             [](TtySession& s) {
                                                 termios modes{};
                                                 s.suspend_for_child();
                                                 tcgetattr(s.fd(), &modes);
                                                 const bool normal_for_child = modes.c_lflag & ICANON;
                                                 s.resume_after_child();
                                                 tcgetattr(s.fd(), &modes);
                                                 const bool program_again = !(modes.c_lflag & ICANON);
                                                 s.restore();
                                                 _exit(normal_for_child && program_again ? 0 : 93);
                                             },
                                             0},
                                      before);
    ASSERT_TRUE(WIFEXITED(outcome.status));
    EXPECT_EQ(WEXITSTATUS(outcome.status), 0);
    EXPECT_TRUE(same_modes(before, outcome.after));
    // Handing over and taking back switch the mouse off and on again.
    EXPECT_NE(outcome.output.find("\x1b[?1006l\x1b[?1000l\x1b[?25h\x1b[0m\x1b>\x1b=\x1b[?1000h\x1b[?1006h"),
              std::string::npos);
}

} // namespace
} // namespace quorel::host
