// SPDX-License-Identifier: MIT
// The PC's I/O ports and BIOS data area as the serial line detection sees them.
#pragma once

#include <cstdint>

namespace quorel {

class Ports {
public:
    virtual ~Ports() = default;
    // A 16-bit word of the BIOS data area (segment 0040h) at `offset` (0 COM1 base, 2 COM2 base).
    virtual std::uint16_t bios_word(int offset) = 0;
    virtual std::uint8_t in(std::uint16_t port) = 0;
    virtual void out(std::uint16_t port, std::uint8_t value) = 0;
};

} // namespace quorel
