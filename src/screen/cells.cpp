// SPDX-License-Identifier: MIT
#include "screen/screen.h"

namespace quorel {
namespace {

// Draws text, characters and frames by writing into the cell buffer of the screen's machine. These
// writes share one check on the linear offset, so only positions outside the whole buffer are
// dropped, not those past a row's end. Clearing and scrolling are passed to the Video scroll.
constexpr int cell_count = screen_rows * screen_cols;

// The cells are consecutive in the video buffer, so a position past column 79 is the next row.
void put_at_offset(Video& video, int offset, std::uint8_t ch, std::uint8_t attr) {
    if (offset < 0 || offset >= cell_count) return; // never outside the buffer
    video.cells[static_cast<std::size_t>(offset)] = Cell{ch, attr};
}

} // namespace

void put_text(Screen& screen, int row, int col, std::string_view text, std::uint8_t attr) {
    // Row 2, column 78 is offset 238, so "ABCD" leaves C and D in columns 0 and 1 of row 3.
    int offset = row * screen_cols + col;
    for (char c : text) put_at_offset(screen.machine.video, offset++, static_cast<std::uint8_t>(c), attr);
}

void put_char(Screen& screen, int row, int col, std::uint8_t ch, std::uint8_t attr) {
    put_at_offset(screen.machine.video, row * screen_cols + col, ch, attr);
}

// Bounds 0, 0, 4, 20 put the corners on rows 0 and 4, columns 0 and 19; the inside is untouched.
void draw_double_box(Screen& screen, int top, int left, int bottom, int right) {
    const int r = right - 1; // the frame's right column: the bound given is exclusive
    const std::uint8_t a = screen.attr.box;
    for (int row = top + 1; row <= bottom - 1; ++row) {
        put_char(screen, row, left, 0xBA, a);
        put_char(screen, row, r, 0xBA, a);
    }
    for (int col = left + 1; col <= r - 1; ++col) {
        put_char(screen, top, col, 0xCD, a);
        put_char(screen, bottom, col, 0xCD, a);
    }
    put_char(screen, top, left, 0xC9, a);
    put_char(screen, top, r, 0xBB, a);
    put_char(screen, bottom, left, 0xC8, a);
    put_char(screen, bottom, r, 0xBC, a);
}

void set_cursor(Screen& screen, int row, int col) {
    Video& video = screen.machine.video;
    // console_write indexes cells by the cursor unchecked, so row 30 becomes 24 here and column -1
    // becomes 0.
    video.cursor_row = row < 0 ? 0 : (row >= screen_rows ? screen_rows - 1 : row);
    video.cursor_col = col < 0 ? 0 : (col >= screen_cols ? screen_cols - 1 : col);
}

void clear_screen(Screen& screen, std::uint8_t attr) {
    // Zero lines blanks the whole rectangle; the cursor stays put.
    quorel::scroll_up(screen.machine.video, 0, 0, 0, screen_rows - 1, screen_cols - 1, attr);
}

void scroll_up(Screen& screen, int lines, int top, int left, int bottom, int right, std::uint8_t attr) {
    quorel::scroll_up(screen.machine.video, lines, top, left, bottom, right, attr);
}

} // namespace quorel
