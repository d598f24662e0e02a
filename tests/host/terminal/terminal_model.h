// SPDX-License-Identifier: MIT
// A small model of the terminal side: applies the bytes the renderer sends (cursor position,
// SGR, cursor shown/hidden, clear, UTF-8) to a grid, so tests can compare what a terminal would
// show with the video buffer.
#pragma once

#include "host/terminal/cell_style.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace quorel::host::test {

// Replays a byte stream on a 25 x 80 grid much as a terminal would. feed() walks the bytes and
// passes each escape sequence or character to a helper that returns the index after what it
// consumed. Sequences change the current style, the position or the cursor's visibility, and
// characters are stored in the grid with that style. State carries over between calls, but a
// sequence or UTF-8 character must lie wholly within one call. Control bytes and unknown sequences
// are recorded in faults without stopping the replay, so a test has to look there too.
struct ModelCell {
    char32_t glyph = ' ';
    CellStyle style;
};

class TerminalModel {
public:
    static constexpr int rows = 25, cols = 80;

    void feed(std::string_view bytes) {
        for (std::size_t i = 0; i < bytes.size();) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (c == 0x1b) {
                i = escape(bytes, i + 1);
            } else if (c < 0x20) {
                faults.push_back("control byte " + std::to_string(c));
                ++i;
            } else {
                i = character(bytes, i);
            }
        }
    }

    const ModelCell& at(int row, int col) const { return grid[static_cast<std::size_t>(row * cols + col)]; }

    std::array<ModelCell, rows * cols> grid{};
    CellStyle style;
    // Both count from 0. col may stand at 80 after a write in the last column, until the next
    // character wraps or a position sequence moves it.
    int row = 0, col = 0;
    bool cursor_visible = true;
    int clears = 0;
    std::vector<std::string> faults; // bytes a real terminal would take differently than meant

private:
    std::size_t escape(std::string_view b, std::size_t i) {
        if (i >= b.size()) return i;
        if (b[i] == '=' || b[i] == '>') return i + 1;
        if (b[i] != '[') {
            faults.push_back("unknown escape");
            return i + 1;
        }
        ++i;
        bool private_mode = false;
        if (i < b.size() && b[i] == '?') {
            private_mode = true;
            ++i;
        }
        // The initial zero stands for an omitted parameter, so a bare m resets the style and a
        // bare H goes home.
        std::vector<int> params{0};
        for (; i < b.size() && (std::isdigit(static_cast<unsigned char>(b[i])) || b[i] == ';'); ++i) {
            if (b[i] == ';') params.push_back(0);
            else params.back() = params.back() * 10 + (b[i] - '0');
        }
        if (i >= b.size()) return i;
        const char final = b[i++];
        if (private_mode && params[0] == 25 && (final == 'h' || final == 'l')) {
            cursor_visible = final == 'h';
        } else if (!private_mode && final == 'H') {
            // Zero or missing means 1, then the count shifts to start at 0: 6;11 becomes row 5,
            // column 10.
            row = (params.size() > 0 && params[0] ? params[0] : 1) - 1;
            col = (params.size() > 1 && params[1] ? params[1] : 1) - 1;
        } else if (!private_mode && final == 'J' && params[0] == 2) {
            // Cleared cells take the current style, so a reset must come before the clear to get
            // plain blanks.
            for (auto& cell : grid) cell = ModelCell{' ', style};
            ++clears;
        } else if (!private_mode && final == 'm') {
            for (int p : params) sgr(p);
        } else {
            faults.push_back(std::string("unknown sequence ending in ") + final);
        }
        return i;
    }

    void sgr(int p) {
        if (p == 0) style = CellStyle{};
        else if (p == 1) style.bold = true;
        else if (p == 22) style.bold = false;
        else if (p == 4) style.underline = true;
        else if (p == 24) style.underline = false;
        else if (p == 5) style.blink = true;
        else if (p == 25) style.blink = false;
        else if (p == 7) style.reverse = true;
        else if (p == 27) style.reverse = false;
        else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) style.foreground = p;
        else if (p == 39) style.foreground = 0;
        else if (p >= 40 && p <= 47) style.background = p;
        else if (p == 49) style.background = 0;
        else faults.push_back("unknown SGR " + std::to_string(p));
    }

    std::size_t character(std::string_view b, std::size_t i) {
        const auto lead = static_cast<unsigned char>(b[i]);
        int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        // The lead byte's own bits come first, then six from each following byte: E2 95 94 gives
        // 2, then 0x95, then 0x2554.
        char32_t glyph = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
        std::size_t j = i + 1;
        for (; extra > 0 && j < b.size(); --extra, ++j) glyph = (glyph << 6) | (static_cast<unsigned char>(b[j]) & 0x3F);
        // Wrapping waits for the next character, so filling the bottom right cell is no fault; one
        // more character lands on row 25 and is, as the model does not scroll.
        if (col >= cols) { // the pending wrap of a real terminal
            col = 0;
            ++row;
        }
        if (row < 0 || row >= rows || col < 0) {
            faults.push_back("character outside the screen");
        } else {
            grid[static_cast<std::size_t>(row * cols + col)] = ModelCell{glyph, style};
            ++col;
        }
        return j;
    }
};

} // namespace quorel::host::test
