// SPDX-License-Identifier: MIT
// The program's own screen helpers: direct writes into the video buffer, the double-line frame,
// saving and blanking an area, cursor and clearing, and the attribute set chosen once for a
// colour or a monochrome display. They know nothing of the kit's windows.
#pragma once

#include "platform/machine.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorel {

struct AttributeSet {
    std::uint8_t normal = 31;
    std::uint8_t box = 22;
    std::uint8_t list = 31;
    std::uint8_t heading = 31;
    std::uint8_t input = 15;
    std::uint8_t selection = 96;
};

inline constexpr AttributeSet colour_attributes{31, 22, 31, 31, 15, 96};
inline constexpr AttributeSet monochrome_attributes{10, 10, 10, 10, 24, 112};

struct Screen {
    explicit Screen(Machine& m) : machine(m) {}
    Machine& machine;
    AttributeSet attr = colour_attributes;
};

// Checks the video mode (2, 3 or 7, else the program ends with 1) and picks the attribute set.
void setup_screen(Screen& screen);
int video_mode(Screen& screen);

void put_text(Screen& screen, int row, int col, std::string_view text, std::uint8_t attr); // no clipping: wraps
void put_char(Screen& screen, int row, int col, std::uint8_t ch, std::uint8_t attr);
void draw_double_box(Screen& screen, int top, int left, int bottom, int right); // right exclusive
// Rows top..bottom-1, columns left..right-1, column by column; the buffer is resized to fit.
void save_and_blank(Screen& screen, int top, int bottom, int left, int right, std::vector<std::uint8_t>& buffer);
void restore_area(Screen& screen, int top, int bottom, int left, int right, const std::vector<std::uint8_t>& buffer);
void set_cursor(Screen& screen, int row, int col);
void clear_screen(Screen& screen, std::uint8_t attr);
void scroll_up(Screen& screen, int lines, int top, int left, int bottom, int right, std::uint8_t attr);

} // namespace quorel
