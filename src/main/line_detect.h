// SPDX-License-Identifier: MIT
// Finding the serial line: the first of COM1 and COM2 whose carrier is up, and its speed read
// back from the UART's baud-rate divisor.
#pragma once

#include "platform/ports.h"
#include "session/session.h"

namespace quorel {

inline constexpr int line_found = 0;
inline constexpr int line_no_carrier = -1;
inline constexpr int line_unknown_speed = -2;

// Leaves the port index (0 COM1, 1 COM2, -1 none) in line.port and, on success only, the speed
// in line.speed. Returns line_found, line_no_carrier or line_unknown_speed.
int detect_line(Ports& ports, LineSettings& line);

// Whether COM1 or COM2 is there at all (has a base address), carrier or not.
bool any_port_present(Ports& ports);

} // namespace quorel
