// SPDX-License-Identifier: MIT
// Reading the per-file result lines a driver writes to its DSZLOG.
#pragma once

#include "launch/launch.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorel {

// One entry per non-blank line; a line is one file, whatever its name holds. The first
// character is the status letter. In DSZ's layout, "S BYTES BPS bps CPS cps ERRORS errors
// [FLOWS BLOCK] NAME [SERIAL]", each figure is read from its place, so a garbled figure is
// just unknown; a line without the unit words is read leniently: the numbers in order are
// bytes, bps, cps and errors. The name runs from the first field after the figures to the end
// of the line, less a trailing negative number (DSZ's "no serial number", -1), so a name with
// blanks comes whole. In the name %XX (two hex digits) stands for the byte XX: the drivers
// write every control character, DEL and '%' that way.
std::vector<TransferLogEntry> parse_transfer_log(std::string_view log);

// The name as written in the log, %XX decoded; a '%' not followed by two hex digits is itself.
std::string decoded_log_name(std::string_view name);

} // namespace quorel
