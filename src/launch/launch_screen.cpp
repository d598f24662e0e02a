// SPDX-License-Identifier: MIT
#include "launch/launch_screen.h"

#include "platform/cp437.h"

#include <cstdint>

namespace quorel {

// Converts text to the bytes a CP437 screen shows and draws the screen that stands before a driver
// runs. The board line and the text of peers and tools both pass through the UTF-8 decoder, and
// each keeps its bytes when the decoder returns nothing. The screen drawing reads the board text
// from the environment and leaves the cursor where the driver's output starts.
std::optional<std::string> utf8_to_cp437(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Number of continuation bytes that must follow: 0xC3 asks for 1, 0xE2 for 2. A lone
        // continuation byte such as 0x80 gives -1, and the whole text is refused.
        const int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) + 1 > text.size()) return std::nullopt;
        // The mask keeps the lead byte's payload bits. For 0xC3 0xA9 it leaves 3, and the loop
        // makes that 0xE9.
        char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            code = (code << 6) | (next & 0x3F);
        }
        i += static_cast<std::size_t>(extra) + 1;
        char byte = '?';
        if (code < 0x80) {
            byte = static_cast<char>(code); // ASCII stays itself, control bytes included
        } else if (const int shown = unicode_to_cp437(code); shown >= 0x80) {
            byte = static_cast<char>(shown);
        }
        out += byte;
    }
    return out;
}

std::string shown_text(std::string_view text, TextEncoding encoding) {
    std::string safe = safe_text(text, encoding, '?');
    if (encoding == TextEncoding::utf8) safe = utf8_to_cp437(safe).value_or(safe);
    return safe;
}

std::string launch_board_line(const std::optional<std::string>& board) {
    if (!board) return std::string(launch_banner_no_board);
    std::string line = utf8_to_cp437(*board).value_or(*board);
    // Cut after the conversion, when one byte is one column; cutting UTF-8 could split a
    // character.
    if (line.size() > launch_board_width) line.resize(launch_board_width);
    return line;
}

void show_launch_screen(Screen& screen, int first_row, std::string_view protocol_name,
                        const std::vector<std::string>& arguments) {
    const std::uint8_t normal = screen.attr.normal;
    const int r = first_row;
    clear_screen(screen, normal);
    put_text(screen, r, 0, launch_banner_program, normal);
    put_text(screen, r + 1, 0, launch_board_line(screen.machine.dos.getenv("QUOREL_BOARD")), normal);
    put_text(screen, r + 3, 4, "Protocol:", normal);
    put_text(screen, r + 3, 14, protocol_name, normal);
    put_text(screen, r + 4, 0, "Command line:", normal);

    Video& video = screen.machine.video;
    set_cursor(screen, r + 4, 14);
    for (const std::string& element : arguments) {
        console_write(video, element);
        console_write(video, " ");
    }
    set_cursor(screen, r + 6, 0);
    console_write(video, "\r");
}

} // namespace quorel
