// SPDX-License-Identifier: MIT
// The file browser: the directory tree of the current drive, a directory's file list with
// sorting, file commands and statistics. It picks the file an upload sends.
#pragma once

#include "toolkit/kit.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorel {

struct SortOrder {
    int key = 21;       // 21 by name, 22 by extension, 23 by size, 24 by date
    int direction = +1; // -1 reversed
};

// What the browser keeps for the whole run.
struct BrowserState {
    volatile int break_latch = 0; // set to 1 by the break trap, never cleared
    SortOrder sort;
    int output_screen = -1; // the command output window, created by the first command
    int saved_window = 0;   // the window that was current when a command sequence started
    MenuBar directory_bar;  // built on first use; check marks live here for the run
    MenuBar file_bar;
};

// The picked file's path on the current drive without a drive letter ("\DIR\SUB\A.ZIP",
// "\A.ZIP" for the root), or nothing when the user quit the browser.
std::optional<std::string> browse_for_file(Kit& kit, BrowserState& state);

// The picked files' paths, in the same form and all in one directory: every file tagged in its
// list, in list order, or the highlighted one when none is tagged; nothing when the user quit.
std::optional<std::vector<std::string>> browse_for_files(Kit& kit, BrowserState& state);

} // namespace quorel
