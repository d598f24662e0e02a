// SPDX-License-Identifier: MIT
// Watching a driver run: its progress records become the transfer window, Esc or Ctrl-C asks
// "End the transfer?", and the window is redrawn at most ten times a second.
#pragma once

#include "contract/progress_record.h"
#include "launch/transfer_window.h"
#include "session/session.h"

#include <cstdint>

namespace quorel {

inline constexpr std::uint64_t least_redraw_ms = 100;
inline constexpr std::string_view end_question = "End the transfer?";

class TransferWatch : public DriverWatch {
public:
    // The window stands from row `top` down; `state` names the protocol and the direction.
    TransferWatch(Session& session, int top, TransferState state);
    ~TransferWatch() override;
    TransferWatch(const TransferWatch&) = delete;
    TransferWatch& operator=(const TransferWatch&) = delete;

    void progress(std::string_view bytes) override;
    bool tick() override;

    const TransferState& state() const { return state_; }
    int redraws() const { return redraws_; }

private:
    void start();
    // Asks whether to end the transfer; true for Yes.
    bool user_ends();
    void draw(std::uint64_t now);

    Session& session_;
    int top_;
    TransferState state_;
    ProgressLineReader reader_;
    volatile int break_latch_ = 0;
    bool started_ = false;
    bool changed_ = true;
    std::uint64_t last_draw_ms_ = 0;
    int redraws_ = 0;
};

} // namespace quorel
