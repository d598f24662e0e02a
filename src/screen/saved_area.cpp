// SPDX-License-Identifier: MIT
#include "screen/screen.h"

namespace quorel {
namespace {

// Copies a rectangle of the screen into a flat byte buffer while blanking it, and writes the bytes
// back later. Both walks go column by column with bottom and right exclusive, so a restore needs
// the same rectangle as the save for each byte pair to land on its own cell.
bool on_screen(int row, int col) { return row >= 0 && row < screen_rows && col >= 0 && col < screen_cols; }

} // namespace

// Column by column, character then attribute, as the area is walked on restore.
void save_and_blank(Screen& screen, int top, int bottom, int left, int right, std::vector<std::uint8_t>& buffer) {
    buffer.clear();
    if (bottom <= top || right <= left) return;
    buffer.reserve(static_cast<std::size_t>(2 * (bottom - top) * (right - left)));
    Video& video = screen.machine.video;
    for (int col = left; col < right; ++col) {
        for (int row = top; row < bottom; ++row) {
            // Cells off the screen still take two bytes, because restore_area steps over them too
            // and would otherwise shift the rest.
            if (!on_screen(row, col)) {
                buffer.push_back(' ');
                buffer.push_back(0x07);
                continue;
            }
            Cell& cell = video.at(row, col);
            buffer.push_back(cell.ch);
            buffer.push_back(cell.attr);
            // The attribute stays, so the blanked area keeps its colours.
            cell.ch = ' ';
        }
    }
}

void restore_area(Screen& screen, int top, int bottom, int left, int right, const std::vector<std::uint8_t>& buffer) {
    Video& video = screen.machine.video;
    std::size_t at = 0;
    for (int col = left; col < right; ++col) {
        for (int row = top; row < bottom; ++row) {
            if (at + 2 > buffer.size()) return; // a shorter copy: as far as it goes
            if (on_screen(row, col)) video.at(row, col) = Cell{buffer[at], buffer[at + 1]};
            at += 2;
        }
    }
}

} // namespace quorel
