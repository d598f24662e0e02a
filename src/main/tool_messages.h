// SPDX-License-Identifier: MIT
// The transfer tools' own text, kept while the driver ran, read on the Transfer Complete
// screen: a page of lines that the arrows, PgUp, PgDn, Home and End move through.
#pragma once

#include "session/session.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorel {

inline constexpr std::string_view tool_messages_title = " Messages of the transfer tools ";
inline constexpr std::string_view tool_messages_help = "Up, Down, PgUp, PgDn, Home, End: move    Esc: back";

// The lines shown: the kept text's lines, then the driver's note as the last line.
std::vector<std::string> tool_message_lines(std::string_view tool_text, std::string_view driver_note);

// Shows `lines` over the whole screen from their end until Esc, Enter or L; the last row
// tells which lines show ("Lines 24-46 of 46") and the keys.
void show_tool_messages(Session& session, const std::vector<std::string>& lines);

} // namespace quorel
