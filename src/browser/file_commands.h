// SPDX-License-Identifier: MIT
// Copy, Delete and the attribute toggles of the highlighted file. Copy and Delete run the
// built-in "copy" and "del" on the full-screen output screen, which keeps its history for
// the run.
#pragma once

#include "browser/browser.h"
#include "browser/file_list.h"

#include <cstdint>
#include <string_view>

namespace quorel {

// What the output screen does after a command.
struct AfterCommand {
    bool pause = false;       // wait for a key
    bool keep_output = false; // stay up for more commands
};

// Runs one command line on the output screen (an empty one runs nothing).
void run_command(Kit& kit, Dos& dos, BrowserState& state, std::string_view command, AfterCommand after);

// `directory` is the listing directory ("" for the root).
void copy_files(Kit& kit, Dos& dos, BrowserState& state, std::string_view directory, const FileEntry& entry);
void delete_files(Kit& kit, Dos& dos, BrowserState& state, std::string_view directory, const FileEntry& entry);

// Flips `bits` (20h archive, 01h read-only, 06h hidden and system) in the entry and on disk:
// any of them set clears them all, none set sets them all. The entry keeps the new value even
// when DOS refuses, until the list is read again.
void toggle_attribute(Dos& dos, std::string_view directory, FileEntry& entry, std::uint8_t bits);

} // namespace quorel
