// SPDX-License-Identifier: MIT
#include "main/line_detect.h"

#include <cstdint>

namespace quorel {

namespace {

constexpr int reg_divisor_low = 0;
constexpr int reg_line_control = 3;
constexpr int reg_modem_status = 6;
constexpr std::uint8_t divisor_latch = 0x80;
constexpr std::uint8_t carrier_detect = 0x80;
constexpr std::int16_t no_port_yet = 3;

std::uint16_t base_of(Ports& ports, int index) { return ports.bios_word(2 * index); }

// An absent port (base address 0) has no registers to ask: it counts as no carrier.
bool carrier_at(Ports& ports, int index) {
    const std::uint16_t base = base_of(ports, index);
    if (base == 0) return false;
    return (ports.in(static_cast<std::uint16_t>(base + reg_modem_status)) & carrier_detect) != 0;
}

// Speeds of the divisors a 115200-baud UART clock gives; 0 for one we do not know.
std::uint16_t speed_of_divisor_low(std::uint8_t low) {
    if (low > 100) return 300; // 384 for 300 bps has the low byte 128; 600 bps lands here too
    switch (low) {
    case 96: return 1200;
    case 48: return 2400;
    case 24: return 4800;
    case 12: return 9600;
    default: return 0;
    }
}

} // namespace

bool any_port_present(Ports& ports) { return base_of(ports, 0) != 0 || base_of(ports, 1) != 0; }

int detect_line(Ports& ports, LineSettings& line) {
    line.port = no_port_yet;
    if (carrier_at(ports, 0))
        line.port = 0;
    else if (carrier_at(ports, 1))
        line.port = 1;
    if (line.port == no_port_yet) {
        line.port = -1;
        return line_no_carrier;
    }

    const std::uint16_t base = base_of(ports, line.port);
    const auto lcr_port = static_cast<std::uint16_t>(base + reg_line_control);
    ports.out(lcr_port, static_cast<std::uint8_t>(ports.in(lcr_port) | divisor_latch));
    const std::uint8_t low = ports.in(static_cast<std::uint16_t>(base + reg_divisor_low));
    // Inverting rather than clearing the latch bit keeps every other bit as it was.
    ports.out(lcr_port, static_cast<std::uint8_t>(ports.in(lcr_port) ^ divisor_latch));

    const std::uint16_t speed = speed_of_divisor_low(low);
    if (speed == 0) return line_unknown_speed;
    line.speed = speed;
    return line_found;
}

} // namespace quorel
