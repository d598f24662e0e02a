// SPDX-License-Identifier: MIT
// The menu bars of the tree and of the file list, and the keys that close them.
#pragma once

#include "toolkit/kit.h"

#include <vector>

namespace quorel {

namespace browser_code {
inline constexpr int tree_statistics = 12, quit = 13, tree_refresh = 30;
inline constexpr int delete_file = 12, copy_file = 13, attributes = 14, file_statistics = 15;
inline constexpr int reverse_sort = 25, file_refresh = 50;
inline constexpr int toggle_archive = 101, toggle_read_only = 102, toggle_hidden_system = 103;
} // namespace browser_code

MenuBar make_directory_bar();
MenuBar make_file_bar();

// Esc, keypad plus, slash, Enter.
const std::vector<int>& menu_exit_keys();

// Runs `bar` from the whole screen at the entry key `k` opens (slash and keypad plus the first,
// Alt+letter its own), then selects `window` again. The code chosen, or 0; `opened` tells
// whether `k` opened the bar at all.
int run_bar_for_key(Kit& kit, const MenuBar& bar, int k, int window, bool& opened);
// The same for a left click at a screen cell: a click on an entry of the bar opens it there.
int run_bar_for_click(Kit& kit, const MenuBar& bar, int row, int col, int window, bool& opened);

} // namespace quorel
