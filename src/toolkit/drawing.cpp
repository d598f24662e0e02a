// SPDX-License-Identifier: MIT
#include "toolkit/kit_detail.h"

#include <algorithm>
#include <cctype>

namespace quorel::kit_detail {
namespace {

// Draws the kit's boxes, titles and text straight into the video cells, and works out where a box
// goes and which letter of a label is its hot key. Rectangles here include their bottom and right
// edges. Drawing ends in put, which drops cells off the screen, so callers may pass rectangles
// that reach past the edge. Saving and restoring cells walk row by row in the same order and need
// the same rectangle.
struct FrameGlyphs {
    std::uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

FrameGlyphs frame_glyphs(int style) {
    switch (style) {
    case style_single_frame: return {0xDA, 0xBF, 0xC0, 0xD9, glyph::single_h, glyph::single_v}; // ┌┐└┘─│
    case style_double_frame: return {0xC9, 0xBB, 0xC8, 0xBC, glyph::double_h, glyph::double_v}; // ╔╗╚╝═║
    default: return {0xD5, 0xB8, 0xD4, 0xBE, glyph::double_h, glyph::single_v};                 // ╒╕╘╛═│
    }
}

} // namespace

Rect rect_of(const Window& w) { return {w.top, w.left, w.bottom, w.right}; }

Rect inside_of(const Window& w) {
    Rect r = rect_of(w);
    // The flag decides, not the style: a window whose frame isn't drawn yet still has its whole
    // area as the inside.
    if (w.framed) r = {r.top + 1, r.left + 1, r.bottom - 1, r.right - 1};
    return r;
}

Rect with_shadow(const Rect& r) { return {r.top, r.left, r.bottom + 1, r.right + 2}; }

void put(Video& video, int row, int col, std::uint8_t ch, std::uint8_t attr) {
    if (row < 0 || row >= screen_rows || col < 0 || col >= screen_cols) return;
    video.at(row, col) = Cell{ch, attr};
}

void put_text(Video& video, int row, int col, std::string_view text, std::uint8_t attr, int last_col) {
    for (char c : text) {
        if (col > last_col) return;
        put(video, row, col++, static_cast<std::uint8_t>(c), attr);
    }
}

void fill(Video& video, const Rect& r, std::uint8_t ch, std::uint8_t attr) {
    for (int row = r.top; row <= r.bottom; ++row)
        for (int col = r.left; col <= r.right; ++col) put(video, row, col, ch, attr);
}

// Cells off the screen are stored as default ones, so that the index in restore_cells stays in
// step.
std::vector<Cell> save_cells(const Video& video, const Rect& r) {
    std::vector<Cell> cells;
    for (int row = r.top; row <= r.bottom; ++row)
        for (int col = r.left; col <= r.right; ++col)
            cells.push_back(row >= 0 && row < screen_rows && col >= 0 && col < screen_cols ? video.at(row, col) : Cell{});
    return cells;
}

void restore_cells(Video& video, const Rect& r, const std::vector<Cell>& cells) {
    std::size_t at = 0;
    for (int row = r.top; row <= r.bottom; ++row)
        for (int col = r.left; col <= r.right; ++col, ++at) {
            if (at >= cells.size()) return;
            put(video, row, col, cells[at].ch, cells[at].attr);
        }
}

void draw_frame(Video& video, const Rect& r, int style, std::uint8_t attr) {
    // Below two rows or two columns the opposite edges would fall on each other.
    if (style == style_no_frame || r.height() < 2 || r.width() < 2) return;
    const FrameGlyphs g = frame_glyphs(style);
    for (int col = r.left + 1; col < r.right; ++col) {
        put(video, r.top, col, g.horizontal, attr);
        put(video, r.bottom, col, g.horizontal, attr);
    }
    for (int row = r.top + 1; row < r.bottom; ++row) {
        put(video, row, r.left, g.vertical, attr);
        put(video, row, r.right, g.vertical, attr);
    }
    put(video, r.top, r.left, g.top_left, attr);
    put(video, r.top, r.right, g.top_right, attr);
    put(video, r.bottom, r.left, g.bottom_left, attr);
    put(video, r.bottom, r.right, g.bottom_right, attr);
}

void draw_title(Video& video, const Rect& r, std::string_view title, std::uint8_t attr) {
    if (title.empty()) return;
    // Appended, not " " + ...: GCC 12 warns falsely (-Wrestrict) on the sum in Release.
    const std::string padded = std::string(" ").append(title).append(" ");
    // The corners are left free. In a box 20 wide, "Copy" pads to 6, room is 18, and the title
    // starts (18 - 6) / 2 = 6 columns after the corner.
    const int room = r.width() - 2;
    const int length = static_cast<int>(padded.size());
    const int col = r.left + 1 + std::max(0, (room - length) / 2);
    put_text(video, r.top, col, padded, attr, r.right - 1);
}

Rect place_box(const Kit& kit, int row, int col, int height, int width) {
    const int shadow_rows = kit.popup_shadow ? 1 : 0;
    const int shadow_cols = kit.popup_shadow ? 2 : 0;
    // Cut to the screen first, so that the centring below can't give a negative position.
    height = std::min(height, screen_rows);
    width = std::min(width, screen_cols);
    // Any negative position means centred: a box 5 high on 25 rows starts at row 10.
    if (row < 0) row = (screen_rows - height) / 2;
    if (col < 0) col = (screen_cols - width) / 2;
    // Moved up if needed to leave room for the shadow: on 25 rows, height 5 and a shadow, row 22
    // becomes 19. A box as high as the screen stays at row 0 and its shadow falls outside.
    row = std::max(0, std::min(row, screen_rows - shadow_rows - height));
    col = std::max(0, std::min(col, screen_cols - shadow_cols - width));
    return {row, col, row + height - 1, col + width - 1};
}

// The index of the first capital, or digit if allowed: 1 for "eXit", -1 when there is none.
int hot_letter(std::string_view text, bool digits) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z') || (digits && c >= '0' && c <= '9')) return static_cast<int>(i);
    }
    return -1;
}

bool is_hot_key(int key, char letter) {
    // Special keys are negative scan codes; toupper is defined only for character values and EOF,
    // so they must stop here.
    if (key <= 0 || key > 255 || letter == 0) return false;
    // Only the key is raised, so the letter must already be a capital: x and X both match 'X'.
    return std::toupper(key) == static_cast<unsigned char>(letter);
}

} // namespace quorel::kit_detail
