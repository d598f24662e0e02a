// SPDX-License-Identifier: MIT
// The DSZLOG line: one line for each file a driver sent or received, written by the driver and
// read by Quorel. The one writer and the one reader of the format live here.
//
//   LETTER BYTES BPS bps CPS cps ERRORS errors FLOWS BLOCK NAME
//
// LETTER is upper case for a file that went through (Z, S, R, ...), E for one that failed. The
// name comes last and runs to the end of the line; every control character (C0, DEL and C1,
// whether as a byte or as a UTF-8 character), blank and '%' in it is written as %XX, so a name
// can never add, end or change a line, nor reach a terminal that shows the log as a control.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorel {

// One file's result. A figure is nothing when the line does not give it or gives no plain
// number for it.
struct TransferLogEntry {
    char status = 0; // the driver's status letter (upper case: sent or received)
    std::optional<std::uint64_t> bytes, bps, cps, errors;
    std::string file; // decoded: any byte may be in it, control characters too
    bool success() const;
};

// The line for `entry`, ending in a newline; a missing figure is written as 0.
std::string format_transfer_log_line(const TransferLogEntry& entry);

// One entry per non-blank line; a line is one file, whatever its name holds. The first
// character is the status letter. In DSZ's layout, "S BYTES BPS bps CPS cps ERRORS errors
// [FLOWS BLOCK] NAME [SERIAL]", each figure is read from its place, so a garbled figure is
// just unknown; a line without the unit words is read leniently: the numbers in order are
// bytes, bps, cps and errors. The name runs from the first field after the figures to the end
// of the line, less a trailing negative number (DSZ's "no serial number", -1), so a name with
// blanks comes whole.
std::vector<TransferLogEntry> parse_transfer_log(std::string_view log);

// The name as the log holds it: each byte of a control character (C0, DEL, C1, also as a UTF-8
// character), of a blank and of '%' as %XX; other bytes (UTF-8 or a single-byte code page) as
// they are.
std::string encoded_log_name(std::string_view name);

// The name as written in the log, %XX decoded; a '%' not followed by two hex digits is itself.
std::string decoded_log_name(std::string_view name);

} // namespace quorel
