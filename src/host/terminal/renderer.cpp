// SPDX-License-Identifier: MIT
#include "host/terminal/renderer.h"

#include "host/terminal/cp437.h"

namespace quorel::host {
namespace {

// A reposition costs about as much as this many cells, so shorter unchanged gaps are sent again.
constexpr int gap_worth_jumping = 6;

// Adds each sequence and character to one string and records its effect in `shown_` in the same
// step, so later calls compare with what the terminal will show once the string is written. Both
// constructor arguments are kept by reference and must outlive the painter.
class Painter {
public:
    Painter(ShownScreen& shown, const RenderOptions& options) : shown_(shown), options_(options) {}

    std::string& out() { return out_; }

    // Rows and columns count from 0 here and from 1 in the sequence: move_to(0, 5) sends ESC
    // [1;6H. An unknown position (-1) matches no cell, so it forces a reposition.
    void move_to(int row, int col) {
        if (shown_.cursor_row == row && shown_.cursor_col == col) return;
        out_ += "\x1b[";
        out_ += std::to_string(row + 1);
        out_ += ';';
        out_ += std::to_string(col + 1);
        out_ += 'H';
        shown_.cursor_row = row;
        shown_.cursor_col = col;
    }

    // An unset `cursor_visible` equals neither value, so the first call after forget_shown() sends
    // its sequence.
    void set_cursor_visible(bool visible) {
        if (shown_.cursor_visible == visible) return;
        out_ += visible ? "\x1b[?25h" : "\x1b[?25l";
        shown_.cursor_visible = visible;
    }

    void put(int row, int col, const Cell& cell) {
        move_to(row, col);
        const CellStyle style = style_of(cell.attr, options_.monochrome);
        append_style_change(out_, shown_.style, style);
        shown_.style = style;
        const std::uint8_t ch = style.hidden ? ' ' : cell.ch;
        if (options_.utf8) {
            append_utf8(out_, cp437_to_unicode(ch));
        } else {
            out_ += cp437_to_ascii(ch);
        }
        shown_.cells[static_cast<std::size_t>(row * screen_cols + col)] = cell;
        // After the last column the terminal waits to wrap; its cursor is no longer known.
        if (col + 1 < screen_cols) {
            shown_.cursor_col = col + 1;
        } else {
            shown_.cursor_row = shown_.cursor_col = -1;
        }
    }

private:
    ShownScreen& shown_;
    const RenderOptions& options_;
    std::string out_;
};

bool differs(const ShownScreen& shown, const Video& video, int row, int col) {
    return shown.cells[static_cast<std::size_t>(row * screen_cols + col)] != video.at(row, col);
}

// With changes at columns 10, 14 and 30, the gap 11 to 13 (3 cells) is sent again, while 15 to 29
// (15 cells) is skipped and the put() at 30 repositions the cursor.
void paint_row_changes(Painter& painter, const ShownScreen& shown, const Video& video, int row) {
    int first = 0;
    while (first < screen_cols && !differs(shown, video, row, first)) ++first;
    // Past this return the row has at least one changed cell, which is what stops the backward
    // scan for `last`.
    if (first == screen_cols) return;
    int last = screen_cols - 1;
    while (!differs(shown, video, row, last)) --last;
    for (int col = first; col <= last;) {
        if (differs(shown, video, row, col)) {
            painter.put(row, col, video.at(row, col));
            ++col;
            continue;
        }
        int gap_end = col;
        while (!differs(shown, video, row, gap_end)) ++gap_end; // stops at `last` at the latest
        if (gap_end - col < gap_worth_jumping) {
            for (; col < gap_end; ++col) painter.put(row, col, video.at(row, col));
        }
        col = gap_end;
    }
}

bool anything_changed(const ShownScreen& shown, const Video& video) {
    for (std::size_t i = 0; i < shown.cells.size(); ++i)
        if (shown.cells[i] != video.cells[i]) return true;
    return false;
}

} // namespace

// `shown` is updated before the caller has written anything, so the returned bytes must be sent
// whole and in order. The result is empty when neither the cells nor the cursor changed.
std::string render_changes(ShownScreen& shown, const Video& video, const RenderOptions& options) {
    Painter painter(shown, options);
    const bool repaint = !shown.valid;
    if (repaint || anything_changed(shown, video)) {
        painter.set_cursor_visible(false);
        if (repaint) {
            // Everything the terminal shows is unknown: clear it in its own colours and send
            // all cells.
            painter.out() += "\x1b[0m\x1b[H\x1b[2J";
            shown.style.reset();
            // ESC [H has put the cursor here, so row 0 needs no reposition; each later row gets
            // one, since put() loses the position after the last column.
            shown.cursor_row = shown.cursor_col = 0;
            for (int row = 0; row < screen_rows; ++row)
                for (int col = 0; col < screen_cols; ++col) painter.put(row, col, video.at(row, col));
            shown.valid = true;
        } else {
            for (int row = 0; row < screen_rows; ++row) paint_row_changes(painter, shown, video, row);
        }
    }
    const bool on_screen = video.cursor_row >= 0 && video.cursor_row < screen_rows && video.cursor_col >= 0 &&
                           video.cursor_col < screen_cols;
    if (video.cursor_visible && on_screen) {
        // Moved while still hidden after a repaint, so the cursor appears only at its final place.
        painter.move_to(video.cursor_row, video.cursor_col);
        painter.set_cursor_visible(true);
    } else {
        painter.set_cursor_visible(false);
    }
    return std::move(painter.out());
}

// Scans upwards from the bottom and stops at the first row with a character: text last seen at row
// index 23 gives 24.
int rows_in_use(const Video& video) {
    for (int row = screen_rows - 1; row >= 0; --row)
        for (int col = 0; col < screen_cols; ++col) {
            const std::uint8_t ch = video.at(row, col).ch;
            if (ch != 0x00 && ch != ' ' && ch != 0xFF) return row + 1;
        }
    return 0;
}

// `cells` may keep its old contents, because a present with `valid` false overwrites every one
// without comparing.
void forget_shown(ShownScreen& shown) {
    shown.valid = false;
    shown.style.reset();
    shown.cursor_row = shown.cursor_col = -1;
    shown.cursor_visible.reset();
}

} // namespace quorel::host
