// SPDX-License-Identifier: MIT
// What the helper threads of a long listing or a tree walk share: how many cores there are to
// share the work out over, and signals kept from the helpers.
#pragma once

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>

namespace quorel {

// The cores this process may run on (1 when unknown), as its affinity mask, and so a cpuset,
// gives them.
inline unsigned usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

// Threads started while one of these lives begin with every signal blocked, so a signal is
// taken by the thread that expects it (the program's own), never by a helper.
class SignalsBlocked {
public:
    SignalsBlocked() {
        sigset_t all;
        ::sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &before_);
    }
    ~SignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t before_;
};

} // namespace quorel
