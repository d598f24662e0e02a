// SPDX-License-Identifier: MIT
// The terminal handed to child programs and back, and Ctrl-C as the break key.
#pragma once

#include "host/terminal/terminal.h"
#include "host/terminal/terminal_guard.h"
#include "platform/display.h"

namespace quorel::host {

class HostDisplay : public Display {
public:
    explicit HostDisplay(Terminal& terminal) : terminal_(terminal) {}
    void release_for_child() override { terminal_.release_for_child(); }
    void reclaim_after_child() override { terminal_.reclaim_after_child(); }
    void give_terminal_to(int process_group) override { guard::give_foreground(process_group); }
    void stop_with_child(int process_group) override { guard::stop_with_child(process_group); }
    void trap_break(volatile int* latch) override { guard::set_break_latch(latch); }
    volatile int* break_trap() const override { return guard::break_latch(); }
    void present_if_due() override { terminal_.present_if_due(); }

private:
    Terminal& terminal_;
};

} // namespace quorel::host
