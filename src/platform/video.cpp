// SPDX-License-Identifier: MIT
#include "platform/video.h"

#include <algorithm>

namespace quorel {
namespace {

// Scrolls and writes teletype text directly in the cells and cursor of a Video. Both scrolls clip
// their rectangle first, because Video::at checks no bounds, then move rows in place and blank the
// freed ones. Console output needs a cursor that is on the screen at entry, and keeps it there by
// wrapping and scrolling.
struct Rect {
    int top, left, bottom, right;
};

// An area wholly off the screen comes back inverted: rows 30 to 40 give top 30 and bottom 24.
// Callers must test for that before looping.
Rect clip(int top, int left, int bottom, int right) {
    return {std::max(top, 0), std::max(left, 0), std::min(bottom, screen_rows - 1),
            std::min(right, screen_cols - 1)};
}

void blank_row(Video& video, int row, int left, int right, std::uint8_t attr) {
    for (int col = left; col <= right; ++col) video.at(row, col) = Cell{' ', attr};
}

} // namespace

void scroll_up(Video& video, int lines, int top, int left, int bottom, int right, std::uint8_t attr) {
    const Rect r = clip(top, left, bottom, right);
    if (r.top > r.bottom || r.left > r.right) return;
    const int height = r.bottom - r.top + 1;
    if (lines <= 0 || lines >= height) lines = height;
    // Going downwards reads each source row before it is overwritten: with one line on rows 0 to
    // 24, row 0 takes row 1 and row 24 is blanked.
    for (int row = r.top; row <= r.bottom; ++row) {
        const int from = row + lines;
        if (from <= r.bottom) {
            for (int col = r.left; col <= r.right; ++col) video.at(row, col) = video.at(from, col);
        } else {
            blank_row(video, row, r.left, r.right, attr);
        }
    }
}

void scroll_down(Video& video, int lines, int top, int left, int bottom, int right, std::uint8_t attr) {
    const Rect r = clip(top, left, bottom, right);
    if (r.top > r.bottom || r.left > r.right) return;
    const int height = r.bottom - r.top + 1;
    if (lines <= 0 || lines >= height) lines = height;
    // Mirrored order: starting at the top would copy row 0 over row 1 before row 1 had been moved.
    for (int row = r.bottom; row >= r.top; --row) {
        const int from = row - lines;
        if (from >= r.top) {
            for (int col = r.left; col <= r.right; ++col) video.at(row, col) = video.at(from, col);
        } else {
            blank_row(video, row, r.left, r.right, attr);
        }
    }
}

void console_write(Video& video, std::string_view text) {
    auto new_line = [&video] {
        if (video.cursor_row < screen_rows - 1) {
            ++video.cursor_row;
        } else {
            const std::uint8_t attr = video.at(video.cursor_row, video.cursor_col).attr;
            scroll_up(video, 1, 0, 0, screen_rows - 1, screen_cols - 1, attr);
        }
    };
    for (char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        switch (byte) {
        case '\r': video.cursor_col = 0; break;
        case '\n': new_line(); break;
        case '\b':
            if (video.cursor_col > 0) --video.cursor_col;
            break;
        case 7: break;
        default:
            video.at(video.cursor_row, video.cursor_col).ch = byte;
            if (++video.cursor_col == screen_cols) {
                // Reset before new_line, which reads the attribute at the cursor; column 80 would
                // index the following row.
                video.cursor_col = 0;
                new_line();
            }
        }
    }
}

// The view points into the caller's buffer and leaves out the terminator.
std::string_view row_text(const Video& video, int row, char (&buffer)[screen_cols + 1]) {
    for (int col = 0; col < screen_cols; ++col) buffer[col] = static_cast<char>(video.at(row, col).ch);
    buffer[screen_cols] = '\0';
    return {buffer, screen_cols};
}

} // namespace quorel
