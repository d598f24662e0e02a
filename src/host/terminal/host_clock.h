// SPDX-License-Identifier: MIT
// Time on the host: the steady clock, and waits that a key ends early.
#pragma once

#include "host/terminal/terminal.h"
#include "platform/clock.h"

namespace quorel::host {

class HostClock : public Clock {
public:
    explicit HostClock(Terminal& terminal) : terminal_(terminal) {}
    std::uint64_t now_ms() override { return terminal_.now_ms(); }
    void sleep_ms(int ms) override { terminal_.sleep_ms(ms); }

private:
    Terminal& terminal_;
};

} // namespace quorel::host
