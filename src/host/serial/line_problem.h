// SPDX-License-Identifier: MIT
// Why the serial line could not be had, in one line for standard error after a refusal.
#pragma once

#include "host/serial/line_lock.h"

#include <array>
#include <string>

namespace quorel::host {

// What happened to one port's device when Quorel tried to use it.
struct PortProblem {
    enum class Kind { none, absent, cannot_open, not_serial, in_use } kind = Kind::none;
    std::string device; // as QUOREL_COMn (or the default) names it; empty when set to nothing
    int error = 0;      // errno of the open, for absent and cannot_open
    LockOwner owner;    // for in_use
};

// The first port's problem that the user can mend (COM1 first); else, when neither port has
// a device, the paths tried and the variables that name them; else "" (the devices opened
// and simply have no carrier).
std::string no_line_message(const std::array<PortProblem, 2>& ports);

// The carrier is up on port `index` (0 COM1) at `bps` (0 when the speed has no standard value),
// which detection does not know.
std::string unknown_speed_message(int index, const std::string& device, unsigned long bps);

} // namespace quorel::host
