// SPDX-License-Identifier: MIT
// The terminal comes back as it was found however the program ends. Each case runs a child
// process whose controlling terminal is a fresh pseudo-terminal, switches the program's modes
// on there, and ends in its own way; the parent then reads the terminal's settings and what
// the child sent last.
#include "host/terminal/terminal_guard.h"
#include "host/terminal/tty_session.h"
#include "pty_child.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace quorel::host {
namespace {

using namespace quorel::host::test;

volatile int break_latch = 0;

struct Ending {
    const char* name;
    std::function<void(TtySession&)> end; // runs in the child, after the modes are on
    int exit_code;                          // -1: ended by a signal or a sanitizer's report
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class TerminalEnding : public ::testing::TestWithParam<Ending> {};

TEST_P(TerminalEnding, TerminalIsRestored) {
    termios before{};
    const Outcome outcome = run_child(GetParam().end, before);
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
    const Outcome outcome = run_child([](TtySession& s) {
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
