// SPDX-License-Identifier: MIT
// The pop-up choice menu and the line input, drawn with the screen helpers and reading the
// keyboard themselves.
#pragma once

#include "screen/screen.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorel {

// The chosen item's index; -1 for Escape; -2 when the menu does not fit (nothing drawn).
int run_choice_menu(Screen& screen, const std::vector<std::string>& items, std::string_view hot_keys,
                    int count, int top, int left);

// Reads one line at the cursor into `buffer` (emptied first), echoing in `echo_attr`.
// At most `capacity` characters are taken; more are refused with a beep. -1 when Escape ended
// the input, 0 for Enter; the buffer holds what was typed either way.
int read_line(Screen& screen, std::string& buffer, std::uint8_t echo_attr, std::size_t capacity = 279);

} // namespace quorel
