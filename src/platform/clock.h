// SPDX-License-Identifier: MIT
// The BIOS timer (18.2 ticks a second) and the PC speaker.
#pragma once

#include <cstdint>

namespace quorel {

inline constexpr int tick_ms = 55;

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::uint64_t now_ms() = 0;
    // Waits `ms` milliseconds, or less when a key arrives meanwhile. Presents the screen first.
    virtual void sleep_ms(int ms) = 0;
};

class Speaker {
public:
    virtual ~Speaker() = default;
    // Starts a tone of `hertz` (the speaker stays on until quiet()).
    virtual void tone(int hertz) = 0;
    virtual void quiet() = 0;
    // A short beep (the toolkit's error_beep).
    virtual void beep() = 0;
};

} // namespace quorel
