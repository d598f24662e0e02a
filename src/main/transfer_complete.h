// SPDX-License-Identifier: MIT
// The end of every transfer: the Transfer Complete screen and its tone, or, when the driver
// could not be started at all, a screen that says so.
#pragma once

#include "launch/launch.h"
#include "session/session.h"

namespace quorel {

inline constexpr int exit_driver_not_started = 2;

// After the launcher of protocol `letter` returned `result` for `direction`. Never returns:
// ends the program with 0, or with exit_driver_not_started.
[[noreturn]] void finish_transfer(Session& session, Direction direction, char letter, const LaunchResult& result);

// One row of the file results shown under " Transfer Complete "; the name, from the log or
// the tool, is in `encoding`.
std::string transfer_file_line(const TransferLogEntry& entry, Direction direction,
                               TextEncoding encoding = TextEncoding::utf8);

} // namespace quorel
