// SPDX-License-Identifier: MIT
// The PC's text screen: the video buffer of 80 x 25 cells, the hardware cursor and the video
// mode, with the video BIOS services the program uses (scrolling, teletype output).
// The program writes cells here and never flushes; the machine presents the buffer whenever
// the program waits.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quorel {

struct Cell {
    std::uint8_t ch = ' ';    // code page 437
    std::uint8_t attr = 0x07; // background in the high nibble (bit 7 blink), foreground low
    bool operator==(const Cell&) const = default;
};

// The PC text attributes the screens are drawn in (background in the high four bits, bit 7
// blink), named by their colours.
namespace video_attr {
inline constexpr std::uint8_t grey_on_black = 0x07;       // the kit's plain windows
inline constexpr std::uint8_t dark_grey_on_black = 0x08;  // shadows
inline constexpr std::uint8_t white_on_black = 0x0F;
inline constexpr std::uint8_t yellow_on_black = 0x0E;
inline constexpr std::uint8_t blue_on_blue = 0x11;         // frames drawn in the background colour
inline constexpr std::uint8_t white_on_blue = 0x1F;        // the normal text on a colour display
inline constexpr std::uint8_t black_on_red = 0x40;
inline constexpr std::uint8_t yellow_on_red = 0x4E;
inline constexpr std::uint8_t black_on_grey = 0x70;        // bars, menus and dialogs
inline constexpr std::uint8_t blue_on_grey = 0x71;         // their bright text
inline constexpr std::uint8_t blinking_black_on_red = 0xC0;
inline constexpr std::uint8_t blinking_white_on_red = 0xCF;
} // namespace video_attr

inline constexpr int screen_rows = 25;
inline constexpr int screen_cols = 80;

struct Video {
    // BIOS video mode: 3 colour 80-column text, 7 monochrome; anything else (for example 1
    // for a terminal too small for 80 x 25) is not an 80-column text mode.
    int mode = 3;
    std::array<Cell, screen_rows * screen_cols> cells{};
    int cursor_row = 0;
    int cursor_col = 0;
    bool cursor_visible = true;

    Cell& at(int row, int col) { return cells[static_cast<std::size_t>(row * screen_cols + col)]; }
    const Cell& at(int row, int col) const { return cells[static_cast<std::size_t>(row * screen_cols + col)]; }
};

// Interrupt 10h function 06h: scroll the rectangle (bounds inclusive) up by `lines`, filling
// freed lines with blanks in `attr`; 0 lines blanks the whole rectangle. Out-of-screen bounds
// are clipped.
void scroll_up(Video& video, int lines, int top, int left, int bottom, int right, std::uint8_t attr);
// Interrupt 10h function 07h: the same, downwards.
void scroll_down(Video& video, int lines, int top, int left, int bottom, int right, std::uint8_t attr);

// Console (teletype) output at the cursor, as DOS writes standard output: printable bytes take
// the attribute already in the cell, CR goes to column 0, LF to the next row, BS one column
// left, BEL is ignored; the cursor wraps at column 79 and the screen scrolls up at the bottom
// (new line in the attribute of the cell at the cursor).
void console_write(Video& video, std::string_view text);

// Text of one row as CP437 bytes (for tests and dumps).
std::string_view row_text(const Video& video, int row, char (&buffer)[screen_cols + 1]);

} // namespace quorel
