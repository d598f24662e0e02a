// SPDX-License-Identifier: MIT
#include "screen/choice_menu.h"

#include <algorithm>

namespace quorel {
namespace {

// Shows the entry between the input start column and the end of the row. An entry too long
// for that room shows its tail, with the cursor on the last column after it.
void echo_entry(Screen& screen, int row, int start_col, const std::string& buffer, std::uint8_t attr) {
    const int room = screen_cols - start_col;
    const int length = static_cast<int>(buffer.size());
    if (length < room) {
        put_text(screen, row, start_col, buffer, attr);
        set_cursor(screen, row, start_col + length);
        return;
    }
    const int shown = room - 1;
    put_text(screen, row, start_col, std::string_view(buffer).substr(buffer.size() - static_cast<std::size_t>(shown)), attr);
    put_char(screen, row, screen_cols - 1, ' ', attr);
    set_cursor(screen, row, screen_cols - 1);
}

} // namespace

int read_line(Screen& screen, std::string& buffer, std::uint8_t echo_attr, std::size_t capacity) {
    buffer.clear();
    Video& video = screen.machine.video;
    const int row = video.cursor_row;
    const int start_col = video.cursor_col;
    const int room = screen_cols - start_col;
    for (;;) {
        const KeyEvent k = screen.machine.keyboard.read_key();
        if (k.mouse_button != 0 || k.ascii == 0) continue; // clicks and extended keys, whole
        const std::uint8_t c = k.ascii;
        if (c == 13) return 0;
        if (c == 27) return -1;
        if (c == 8) {
            if (buffer.empty()) continue;
            const bool scrolled = static_cast<int>(buffer.size()) >= room;
            buffer.pop_back();
            if (scrolled) {
                // The tail moves one column right; once it fits again the cell after it is blank.
                echo_entry(screen, row, start_col, buffer, echo_attr);
                if (static_cast<int>(buffer.size()) < room)
                    put_char(screen, row, start_col + static_cast<int>(buffer.size()), ' ', echo_attr);
            } else if (video.cursor_col > start_col) {
                put_char(screen, row, video.cursor_col - 1, ' ', echo_attr);
                set_cursor(screen, row, video.cursor_col - 1);
            }
            continue;
        }
        if (c < 32 || c > 126) continue;
        if (buffer.size() >= capacity) {
            screen.machine.speaker.beep();
            continue;
        }
        buffer.push_back(static_cast<char>(c));
        echo_entry(screen, row, start_col, buffer, echo_attr);
    }
}

} // namespace quorel
