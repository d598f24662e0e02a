// SPDX-License-Identifier: MIT
// The "Select Protocol" list: one line per configured protocol letter, then the line that
// changes the path of the current direction.
#pragma once

#include "session/session.h"

namespace quorel {

inline constexpr std::size_t max_protocol_lines = 10;

// Fills `menu` from the letters (at most the first ten are used) and returns its key string:
// the letters used with "x" appended.
std::string build_protocol_menu(std::string_view letters, ProtocolMenu& menu);

// Shows the list until a protocol line or Escape is chosen; the X line changes the path of
// `direction` and shows the list again. The protocol letter "a" to "j", or 0.
char choose_protocol(Session& session, Direction direction);

} // namespace quorel
