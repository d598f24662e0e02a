// SPDX-License-Identifier: MIT
#include "toolkit/kit_detail.h"

#include <algorithm>

namespace quorel {
using namespace kit_detail;

void print_at(Kit& kit, int row, int col, std::uint8_t attr, std::string_view text) {
    const Window& w = current_window(kit);
    const Rect inside = inside_of(w);
    const int screen_row = w.top + row;
    if (screen_row < inside.top || screen_row > inside.bottom) return;
    int screen_col = w.left + col;
    for (char c : text) {
        if (screen_col > inside.right) return;
        if (screen_col >= inside.left) put(kit.machine.video, screen_row, screen_col, static_cast<std::uint8_t>(c), attr);
        ++screen_col;
    }
}

// Centred between the frame's sides; any row of the window, so a title can go on the frame.
// A text too long for the room starts at the inside's left and is cut at its right.
void print_centered(Kit& kit, int row, std::uint8_t attr, std::string_view text) {
    const Window& w = current_window(kit);
    const Rect inside = inside_of(w);
    const int screen_row = w.top + row;
    if (screen_row < w.top || screen_row > w.bottom) return;
    const int length = static_cast<int>(text.size());
    const int col = inside.left + std::max(0, (inside.width() - length) / 2);
    put_text(kit.machine.video, screen_row, col, text, attr, inside.right);
}

void print_abs(Kit& kit, int row, int col, std::uint8_t attr, std::string_view text) {
    put_text(kit.machine.video, row, col, text, attr, screen_cols - 1);
}

void set_cell_attr(Kit& kit, int row, int col, std::uint8_t attr) {
    const Window& w = current_window(kit);
    const int r = w.top + row, c = w.left + col;
    if (!rect_of(w).contains(r, c) || r < 0 || r >= screen_rows || c < 0 || c >= screen_cols) return;
    kit.machine.video.at(r, c).attr = attr;
}

} // namespace quorel
