// SPDX-License-Identifier: MIT
// The 8250 UART registers of COM1 and COM2 presented over the host's serial devices.
#pragma once

#include "platform/ports.h"

#include <map>
#include <memory>
#include <string>

namespace quorel {

class HostPorts : public Ports {
public:
    // Why detection found no carrier, when a device could not be used (cannot be opened, not
    // a serial device, locked by another program) or neither port has one; one line, or ""
    // when the devices opened and simply have no carrier.
    virtual std::string why_no_carrier() const = 0;
    // The speed the last divisor read came from, and that 'quorel x' takes the line as it is.
    virtual std::string why_unknown_speed() const = 0;
};

// Opens the devices named by QUOREL_COM1 / QUOREL_COM2 in `environment` (default /dev/ttyS0,
// /dev/ttyS1) without changing their settings or their modem lines, and locks each one for
// the run (UUCP lock file in QUOREL_LOCK_DIR, else /run/lock and /var/lock, and flock). A
// device another program has locked is left alone, as if absent.
std::unique_ptr<HostPorts> make_serial_ports(const std::map<std::string, std::string>& environment);

} // namespace quorel
