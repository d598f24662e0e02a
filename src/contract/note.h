// SPDX-License-Identifier: MIT
// The driver's note: one line in the file QUOREL_NOTE names, saying why the driver refused or
// failed. Quorel shows it under the driver's status on Transfer Complete.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorel {

inline constexpr std::size_t most_note_line_bytes = 200;

// "DRIVER: MESSAGE" as one line of printable text (see safe_text.h), at most
// most_note_line_bytes bytes, never cut inside a UTF-8 character; no newline.
std::string note_text(std::string_view driver, std::string_view message);

// The last non-empty line of a note, every control character shown as '?', blanks at its ends
// taken off.
std::string last_note_line(std::string_view note);

} // namespace quorel
