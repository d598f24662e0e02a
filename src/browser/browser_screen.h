// SPDX-License-Identifier: MIT
// What the browser's screens share while the browser is open: the tree, the windows, the
// cluster size, the result, and the steps that end the browser.
#pragma once

#include "browser/browser.h"
#include "browser/directory_tree.h"
#include "browser/file_list.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorel {

// The status the program ends with after a fatal browser error ("Out of memory.", the
// break key): the same as the other ends for want of memory.
inline constexpr int fatal_browser_exit_code = 1;

struct BrowserView {
    Kit& kit;
    BrowserState& state;
    Dos& dos; // the files the browser shows and acts on
    DirectoryTree tree;
    int tree_window = 0;
    std::uint32_t bytes_per_cluster = 0;
    std::vector<std::string> picked; // once picked, every picked file's path: the tagged ones, else that one
};

// Mouse off, the whole screen selected and cleared.
void close_browser_screen(Kit& kit);
// Shows `message`, closes the browser screen and ends the program.
[[noreturn]] void fatal_browser_error(Kit& kit, std::string_view message);

// Reads the current drive's tree into view.tree with " Wait " shown; the break key or want of
// memory end the program.
void scan_tree(BrowserView& view);

// Tree window positions; the tree window has no frame.
void draw_tree_line(Kit& kit, const DirectoryTree& tree, int row, const DirectoryNode* node, bool highlighted);
void draw_tree(Kit& kit, const DirectoryTree& tree, const DirectoryNode* first);

// A left click on a list's lines, as a move of its highlight: `distance` 0 is on the highlight.
struct LineStep {
    bool down = false;
    std::size_t distance = 0;
};
// Nothing when the click is off the lines or below the last entry. The lines are rows 1 to
// `lines` of the current window, within its side frame when `framed`; the highlight stands on
// row `row`, at index `position` of `count` entries.
std::optional<LineStep> clicked_line(Kit& kit, const KeyInput& in, int lines, bool framed, int row,
                                     std::size_t position, std::size_t count);

enum class FileListResult {
    back,      // back to the tree (or the directory holds no files)
    picked,    // view.picked is set, the file window and the tree window are gone
    no_memory, // no memory for the result; the file window is gone
};
FileListResult show_file_list(BrowserView& view, const DirectoryNode* node);

} // namespace quorel
