// SPDX-License-Identifier: MIT
// The physical display behind the video buffer: handing the terminal to a child program and
// taking it back.
#pragma once

namespace quorel {

class Display {
public:
    virtual ~Display() = default;
    // Presents the buffer and gives the terminal to a child: normal modes, cursor where the
    // program left it.
    virtual void release_for_child() = 0;
    // Takes the terminal back; the next present repaints everything.
    virtual void reclaim_after_child() = 0;
    // The child's process group, once it stands, gets the keyboard (Ctrl-C, Ctrl-Z go to it).
    virtual void give_terminal_to(int process_group) { (void)process_group; }
    // The child was stopped by Ctrl-Z: the program stops too, as one job with it, and gives
    // the child the keyboard again when the job goes on.
    virtual void stop_with_child(int process_group) { (void)process_group; }
    // Ctrl-C from now on stores 1 into `latch` instead of ending the program (the break trap).
    virtual void trap_break(volatile int* latch) = 0;
    // The latch Ctrl-C stores into now (null: none, Ctrl-C ends the program).
    virtual volatile int* break_trap() const { return nullptr; }
    // Presents the buffer when the last present is old enough that the terminal would soon
    // lag 100 ms behind it. Long work without a key wait (a tree scan, reading a large
    // directory, a large copy) calls it often; otherwise it costs a clock reading.
    virtual void present_if_due() {}
};

} // namespace quorel
