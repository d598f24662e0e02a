// SPDX-License-Identifier: MIT
// The kit's own drawing and key helpers, shared by its windows, menus and dialogs. Not for
// the program's screens: they use kit.h.
#pragma once

#include "toolkit/kit.h"

#include <string_view>
#include <vector>

namespace quorel::kit_detail {

// Characters of code page 437 the kit draws with.
namespace glyph {
inline constexpr std::uint8_t single_h = 0xC4, single_v = 0xB3, double_h = 0xCD, double_v = 0xBA;
inline constexpr std::uint8_t tee_left = 0xC3, tee_right = 0xB4; // ├ ┤ at the ends of a separator
inline constexpr std::uint8_t track = 0xB0, thumb = 0xFE, check = 0xFB, cascade = 0x10;
} // namespace glyph

inline constexpr std::uint8_t shadow_attr = video_attr::dark_grey_on_black;

struct Rect {
    int top = 0, left = 0, bottom = -1, right = -1; // inclusive
    int height() const { return bottom - top + 1; }
    int width() const { return right - left + 1; }
    bool contains(int row, int col) const { return row >= top && row <= bottom && col >= left && col <= right; }
};

Rect rect_of(const Window& w);
Rect inside_of(const Window& w); // inside the frame when the window is framed
Rect with_shadow(const Rect& r); // the rectangle and the cells its shadow falls on

// One cell, dropped when it lies off the screen.
void put(Video& video, int row, int col, std::uint8_t ch, std::uint8_t attr);
// Text from (row, col), cut at `last_col` and at the screen's edge.
void put_text(Video& video, int row, int col, std::string_view text, std::uint8_t attr, int last_col);
void fill(Video& video, const Rect& r, std::uint8_t ch, std::uint8_t attr);
std::vector<Cell> save_cells(const Video& video, const Rect& r);
void restore_cells(Video& video, const Rect& r, const std::vector<Cell>& cells);
void draw_frame(Video& video, const Rect& r, int style, std::uint8_t attr);
// A blank-padded title centred on the frame's top row.
void draw_title(Video& video, const Rect& r, std::string_view title, std::uint8_t attr);

// Where a dialog of this size goes: a negative row or column centres it; it is moved up and
// left until it fits on the screen with its shadow.
Rect place_box(const Kit& kit, int row, int col, int height, int width);

// Position of the hot letter in `text` (the first capital letter, or digit when `digits`), or -1.
int hot_letter(std::string_view text, bool digits = true);
// Whether `key` is that letter typed, in either case.
bool is_hot_key(int key, char letter);

// One key or click as the kit's loops see it.
using Input = KeyInput;
Input read_input(Kit& kit);
int key_value(const Kit& kit, const KeyEvent& event);

// Keeps the hardware cursor where it was while a menu or dialog runs: their popups select
// windows of their own, which would move it.
struct CursorKeeper {
    explicit CursorKeeper(Video& v) : video(v), row(v.cursor_row), col(v.cursor_col), visible(v.cursor_visible) {}
    ~CursorKeeper() {
        video.cursor_row = row;
        video.cursor_col = col;
        video.cursor_visible = visible;
    }
    CursorKeeper(const CursorKeeper&) = delete;
    CursorKeeper& operator=(const CursorKeeper&) = delete;
    Video& video;
    int row, col;
    bool visible;
};

// Opens a framed popup with these colours (shadowed when the kit's pop-up shadow is on).
int open_popup_with(Kit& kit, const Rect& r, std::string_view title, const WindowColors& colors);

} // namespace quorel::kit_detail
