// SPDX-License-Identifier: MIT
// A run's group, its leader left unreaped until the group is ended: the leader's end is seen
// without freeing its process id (the group's number), the rest of the group is found, and
// the leader's status comes with the reaping.
#include "host/process/run_group.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace quorel {
namespace {

// The state letter and parent of PID in /proc, or {0, 0} once the process id is free.
std::pair<char, pid_t> state_of(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return {0, 0};
    std::istringstream fields(text.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    fields >> state >> parent;
    return {state, parent};
}

// Polls CONDITION every 10 ms for at most 5 s.
bool within_5s(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// A leader in a group of its own that runs BODY and ends with its result.
pid_t start_leader(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::_exit(body());
    }
    ::setpgid(pid, pid);
    return pid;
}

TEST(RunGroup, TheEndedLeaderKeepsItsNumberUntilReaped) {
    const pid_t leader = start_leader([] { return 7; });
    ASSERT_TRUE(within_5s([&] { return leader_ended(leader); }));
    // Seen ended, still there: a zombie of this process, its number not given to another.
    EXPECT_EQ(state_of(leader), std::make_pair('Z', ::getpid()));
    EXPECT_TRUE(leader_ended(leader)); // asking again still finds it
    EXPECT_FALSE(run_group_alive(leader));
    const int status = reap_leader(leader);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_EQ(state_of(leader).first, 0) << "the number is free once reaped";
}

TEST(RunGroup, ARunningLeaderIsAlive) {
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t leader = start_leader([&] {
        char byte;
        ::close(go[1]);
        return static_cast<int>(::read(go[0], &byte, 1)); // until the pipe closes
    });
    ::close(go[0]);
    EXPECT_FALSE(leader_ended(leader));
    EXPECT_TRUE(run_group_alive(leader));
    ::close(go[1]);
    ASSERT_TRUE(within_5s([&] { return !run_group_alive(leader); }));
    EXPECT_EQ(WEXITSTATUS(reap_leader(leader)), 0);
}

// The leader ends and leaves a process of its group behind: the group is alive while that runs,
// and once it has ended (an orphan this process took over) it is reaped, the leader untouched.
TEST(RunGroup, WhatTheLeaderLeftKeepsTheGroupAliveUntilItEnds) {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    const pid_t leader = start_leader([&] {
        const pid_t left = ::fork();
        if (left == 0) {
            ::pause();
            ::_exit(0);
        }
        ssize_t ignored = ::write(told[1], &left, sizeof left);
        (void)ignored;
        return 0;
    });
    ::close(told[1]);
    pid_t left = 0;
    ASSERT_EQ(::read(told[0], &left, sizeof left), static_cast<ssize_t>(sizeof left));
    ::close(told[0]);
    ASSERT_TRUE(within_5s([&] { return leader_ended(leader); }));
    ASSERT_TRUE(within_5s([&] { return state_of(left).second == ::getpid(); })) << "taken over";
    EXPECT_TRUE(others_in_group(leader));
    EXPECT_TRUE(run_group_alive(leader));

    ASSERT_EQ(::kill(-leader, SIGTERM), 0); // the group, by the number the leader still holds
    ASSERT_TRUE(within_5s([&] { return !others_in_group(leader); }));
    EXPECT_EQ(state_of(left).first, 0) << "the orphan was reaped";
    EXPECT_EQ(state_of(leader).first, 'Z') << "the leader was left for the reaping";
    EXPECT_FALSE(run_group_alive(leader));
    EXPECT_EQ(WEXITSTATUS(reap_leader(leader)), 0);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// Processes of other groups, this test's own among them, are no part of the run.
TEST(RunGroup, OtherGroupsAreNotCounted) {
    const pid_t other = ::fork();
    if (other == 0) {
        ::pause();
        ::_exit(0);
    }
    const pid_t leader = start_leader([] { return 0; });
    ASSERT_TRUE(within_5s([&] { return leader_ended(leader); }));
    EXPECT_FALSE(others_in_group(leader));
    reap_leader(leader);
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
}

} // namespace
} // namespace quorel
