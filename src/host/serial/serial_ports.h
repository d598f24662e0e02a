// The 8250 UART registers of COM1 and COM2 presented over the host's serial devices.
#pragma once

#include "platform/ports.h"

#include <map>
#include <memory>
#include <string>

namespace quorel {

// Opens the devices named by QUOREL_COM1 / QUOREL_COM2 in `environment` (default /dev/ttyS0,
// /dev/ttyS1) without changing their settings or their modem lines.
std::unique_ptr<Ports> make_serial_ports(const std::map<std::string, std::string>& environment);

} // namespace quorel
