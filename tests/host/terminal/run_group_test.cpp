// SPDX-License-Identifier: MIT
// However the program ends while a child runs, nothing the child started outlives it, and the
// terminal comes back as it was. Each case runs the program's part in a child process on a fresh
// pseudo-terminal: a driver that starts a background process of its own is run and waited for,
// and the program ends in its own way while it waits.
#include "host/process/child_process.h"
#include "host/terminal/terminal_guard.h"
#include "host/terminal/tty_session.h"
#include "pty_child.h"
#include "support/scenario.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace quorel::host {
namespace {

using namespace quorel::host::test;
namespace fs = std::filesystem;

// The terminal handed over as the host's display does it.
class SessionDisplay : public Display {
public:
    explicit SessionDisplay(TtySession& session) : session_(session) {}
    void release_for_child() override { session_.suspend_for_child(); }
    void reclaim_after_child() override { session_.resume_after_child(); }
    void give_terminal_to(int group) override { guard::give_foreground(group); }
    void stop_with_child(int group) override { guard::stop_with_child(group); }
    void trap_break(volatile int*) override {}

private:
    TtySession& session_;
};

struct RunEnding {
    const char* name;
    std::function<void()> end; // runs on a thread of its own once the driver's process is up
};

void PrintTo(const RunEnding& e, std::ostream* os) { *os << e.name; }

class RunGroupEnding : public ::testing::TestWithParam<RunEnding> {};

bool gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

TEST_P(RunGroupEnding, NothingOfTheRunIsLeft) {
    quorel::test::TempDir dir;
    const fs::path started = dir / "started", log = dir / "quorel-dszlog-test";
    std::ofstream(log) << "";
    termios before{};
    const auto& ending = GetParam();
    const Outcome outcome = run_child(
        [&](TtySession& session) {
            guard::set_on_ending(end_running_child);
            SessionDisplay display(session);
            std::thread([&] {
                for (int i = 0; i < 500 && !fs::exists(started); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                ending.end();
            }).detach();
            ChildLaunch launch;
            launch.program = "/bin/sh";
            // The driver's own background process ignores SIGTERM and SIGHUP.
            launch.arguments = {"sh", "-c",
                                "sh -c 'trap \"\" TERM HUP; exec sleep 600' & echo $! > '" + started.string() +
                                    ".new'; mv '" + started.string() + ".new' '" + started.string() + "'; wait"};
            launch.working_directory = dir.path().string();
            launch.shown_name = "DSZ";
            launch.temporary_files = {log.string()};
            quorel::run_child(launch, display);
            // The ending, on its thread, may still be ending the run; then the program ends.
            std::this_thread::sleep_for(std::chrono::seconds(5));
            _exit(95); // the ending never came
        },
        before);
    ASSERT_TRUE(fs::exists(started)) << "the driver never started";
    const pid_t background = std::stoi(quorel::test::read_file(started));
    EXPECT_FALSE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 95) << "the program did not end";
    EXPECT_TRUE(gone(background)) << "the driver's background process " << background << " was left running";
    if (!gone(background)) ::kill(background, SIGKILL);
    EXPECT_FALSE(fs::exists(log)) << "the run's temporary file is left";
    EXPECT_TRUE(same_modes(before, outcome.after));
}

INSTANTIATE_TEST_SUITE_P(
    Endings, RunGroupEnding,
    ::testing::Values(RunEnding{"uncaught_exception", [] { throw std::runtime_error("unexpected"); }},
                      RunEnding{"sigterm", [] { ::kill(::getpid(), SIGTERM); }},
                      RunEnding{"sigquit_from_outside_is_the_childs_then_sighup", [] {
                                    ::kill(::getpid(), SIGQUIT);
                                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                                    ::kill(::getpid(), SIGHUP);
                                }},
                      RunEnding{"segmentation_fault", [] { ::kill(::getpid(), SIGSEGV); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quorel::host
