// SPDX-License-Identifier: MIT
#include "drivers/lib/stop_signals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <initializer_list>

namespace quorel {

namespace {
int signal_descriptor = -1;
// The first stop signal wins: SIGINT followed by SIGTERM stays SIGINT.
int seen_stop = 0;

sigset_t taken_signals() {
    sigset_t set;
    sigemptyset(&set);
    // SIGCHLD is no stop signal; it is here so that the end of a tool wakes the poll in run_tool.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&set, sig);
    return set;
}
} // namespace

void take_stop_signals() {
    const sigset_t set = taken_signals();
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
    ::signal(SIGPIPE, SIG_IGN); // a tool that ended leaves its pipe without a reader
    // The signals are blocked first, since an unblocked one would still take its default action
    // and not wait here.
    signal_descriptor = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

int stop_signal_fd() { return signal_descriptor; }

int stop_signal() {
    if (signal_descriptor < 0) return seen_stop;
    signalfd_siginfo info;
    // The descriptor does not block, so the loop ends once it is drained.
    while (::read(signal_descriptor, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        if (info.ssi_signo != SIGCHLD && seen_stop == 0) seen_stop = static_cast<int>(info.ssi_signo);
    return seen_stop;
}

void note_stop_signal(int signal) {
    if (seen_stop == 0) seen_stop = signal;
}

void release_stop_signals_in_child() {
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    // The signal mask survives an exec, so without this the tool would start with SIGTERM blocked.
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

} // namespace quorel
