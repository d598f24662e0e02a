// SPDX-License-Identifier: MIT
// Threads started while one of these lives begin with every signal blocked, so a signal is
// taken by the thread that expects it (the program's own), never by a helper.
#pragma once

#include <pthread.h>
#include <signal.h>

namespace quorel {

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
