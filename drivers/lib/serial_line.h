// SPDX-License-Identifier: MIT
// The serial line: the device a port number names (and no other), opened once for the whole
// run so that it is never closed in between (a close can drop DTR and with it a live call).
// Only the speed is touched, and only when the line runs at another one; speed 0 would hang
// the line up, so it means the line's own speed. Every setting a tool changed is put back.
#pragma once

#include "drivers/lib/driver_report.h"

#include <termios.h>

#include <optional>
#include <string>
#include <string_view>

namespace quorel {

// The host device of port "1" or "2" (QUOREL_COM1, QUOREL_COM2, else /dev/ttyS0 and
// /dev/ttyS1); nothing for any other port.
std::optional<std::string> serial_device(std::string_view port);

// Bits per second of a termios speed, 0 when unknown; and the other way.
unsigned long bps_of(speed_t speed);
std::optional<speed_t> speed_of(unsigned long bps);

struct SerialLine {
    int fd = -1;
    unsigned long speed = 0; // what the line runs at now
    bool pseudo_terminal = false;
    termios settings{};      // as they were once the speed was set, to be put back
    bool have_settings = false;
};

// Opens `device` and brings it to `speed` (0: its own speed, said so). Refuses, through
// `report`, a path that is not a character device (opening it could make a plain file).
std::optional<SerialLine> open_line(const std::string& device, unsigned long speed, DriverReport& report);

// The line made raw, for a tool that reads it through a pipe.
void make_raw(const SerialLine& line);

// Puts the settings back as they were before the tool ran.
void restore_line(const SerialLine& line);

} // namespace quorel
