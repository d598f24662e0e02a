// SPDX-License-Identifier: MIT
#include "toolkit/kit_detail.h"

#include <algorithm>
#include <optional>

namespace quorel {
using namespace kit_detail;

namespace {

// The cells a window's shadow falls on: one row below, shifted two columns right, and the two
// columns right of the window from its second row down.
template <typename Visit>
void for_each_shadow_cell(const Rect& r, Visit visit) {
    for (int row = r.top + 1; row <= r.bottom; ++row)
        for (int col = r.right + 1; col <= r.right + 2; ++col) visit(row, col);
    for (int col = r.left + 2; col <= r.right + 2; ++col) visit(r.bottom + 1, col);
}

bool on_screen(int row, int col) { return row >= 0 && row < screen_rows && col >= 0 && col < screen_cols; }

} // namespace

void frame_window(Kit& kit) {
    Window& w = current_window(kit);
    if (w.style == style_no_frame) return;
    draw_frame(kit.machine.video, rect_of(w), w.style, w.colors.border);
    w.framed = true;
}

void shadow_window(Kit& kit) {
    Window& w = current_window(kit);
    if (w.shadowed) return;
    Video& video = kit.machine.video;
    w.under_shadow.clear();
    for_each_shadow_cell(rect_of(w), [&](int row, int col) {
        if (!on_screen(row, col)) return;
        w.under_shadow.push_back(video.at(row, col));
        video.at(row, col).attr = shadow_attr; // the characters beneath stay, darkened
    });
    w.shadowed = true;
}

void unshadow_window(Kit& kit) {
    Window& w = current_window(kit);
    if (!w.shadowed) return;
    Video& video = kit.machine.video;
    std::size_t at = 0;
    for_each_shadow_cell(rect_of(w), [&](int row, int col) {
        if (!on_screen(row, col) || at >= w.under_shadow.size()) return;
        video.at(row, col) = w.under_shadow[at++];
    });
    w.under_shadow.clear();
    w.shadowed = false;
}

void draw_hline(Kit& kit, int row, int col, int length, int style) {
    const std::uint8_t ch = style == 2 ? glyph::double_h : glyph::single_h;
    const std::uint8_t attr = current_window(kit).colors.text;
    for (int i = 0; i < length; ++i) put(kit.machine.video, row, col + i, ch, attr);
}

namespace {

// The bar stands in the right column over the inside rows: on the frame of a framed window
// (in the frame attribute), in the last text column of a frameless one (in the text attribute).
struct ScrollBar {
    int top = 0, rows = 0, col = 0;
    int thumb = 0; // row of the thumb, from top
};

std::optional<ScrollBar> scroll_bar_of(const Window& w, int position, int total) {
    const Rect inside = inside_of(w);
    const int rows = inside.height();
    if (rows < 1 || total < 1) return std::nullopt;
    position = std::clamp(position, 0, total - 1);
    return ScrollBar{inside.top, rows, w.right, total == 1 ? 0 : position * (rows - 1) / (total - 1)};
}

} // namespace

void draw_scroll_bar(Kit& kit, int position, int total) {
    const Window& w = current_window(kit);
    const auto bar = scroll_bar_of(w, position, total);
    if (!bar) return;
    const std::uint8_t attr = w.framed ? w.colors.border : w.colors.text;
    for (int i = 0; i < bar->rows; ++i)
        put(kit.machine.video, bar->top + i, bar->col, i == bar->thumb ? glyph::thumb : glyph::track, attr);
}

ScrollBarPart scroll_bar_part(Kit& kit, int position, int total, int row, int col) {
    const auto bar = scroll_bar_of(current_window(kit), position, total);
    if (!bar || col != bar->col || row < bar->top || row >= bar->top + bar->rows) return ScrollBarPart::none;
    if (row - bar->top < bar->thumb) return ScrollBarPart::before_thumb;
    return row - bar->top == bar->thumb ? ScrollBarPart::thumb : ScrollBarPart::after_thumb;
}

} // namespace quorel
