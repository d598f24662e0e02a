// Reading the per-file result lines a driver writes to its DSZLOG.
#pragma once

#include "launch/launch.h"

#include <string_view>
#include <vector>

namespace quorel {

// One entry per non-blank line. A line is read leniently: its first character is the status
// letter; then the numbers in order are bytes, bps, cps and errors (the unit words "bps",
// "cps" and "errors" that DSZ writes after them are skipped, and any further numbers are
// ignored); the file name runs from the first field after the figures to the end of the line,
// less a trailing lone number, so "... errors NAME", DSZ's own "... errors 0 1024 NAME -1"
// (flow stops, block size, serial number) and a NAME with blanks all give NAME whole.
std::vector<TransferLogEntry> parse_transfer_log(std::string_view log);

} // namespace quorel
