// SPDX-License-Identifier: MIT
// The PC speaker on the host: the console's own tone generator on a Linux console, the
// terminal bell elsewhere.
#pragma once

#include "host/terminal/tty_session.h"
#include "platform/clock.h"

#include <cstdint>
#include <optional>

namespace quorel::host {

class HostSpeaker : public Speaker {
public:
    // `clock` paces the bell that stands in for a tone.
    HostSpeaker(TtySession& tty, Clock& clock);
    void tone(int hertz) override;
    void quiet() override;
    void beep() override;
    // Whether the terminal is a Linux console (asked once, when the speaker is first used).
    bool on_console();

private:
    // The terminal's bell, unless it rang less than `interval_ms` after `last_ms`.
    void ring_bell(std::optional<std::uint64_t>& last_ms, std::uint64_t interval_ms);

    TtySession& tty_;
    Clock& clock_;
    std::optional<bool> console_;
    std::optional<std::uint64_t> last_bell_ms_;
    std::optional<std::uint64_t> last_beep_ms_;
};

} // namespace quorel::host
