// SPDX-License-Identifier: MIT
#include "toolkit/kit_detail.h"

#include <algorithm>

namespace quorel {
using namespace kit_detail;

namespace {

// The text being edited, with the cursor and the first character shown in the field.
struct Field {
    std::string text;
    std::size_t capacity = 0;
    int width = 1;
    int cursor = 0;
    int shown_from = 0;

    int length() const { return static_cast<int>(text.size()); }
    void keep_cursor_shown() {
        if (cursor < shown_from) shown_from = cursor;
        if (cursor >= shown_from + width) shown_from = cursor - width + 1;
    }
};

// Applies one editing key; false when the key is not an editing key.
bool edit(Kit& kit, Field& f, int key) {
    switch (key) {
    case key::left: f.cursor = std::max(0, f.cursor - 1); return true;
    case key::right: f.cursor = std::min(f.length(), f.cursor + 1); return true;
    case key::home: f.cursor = 0; return true;
    case key::end: f.cursor = f.length(); return true;
    case -83: // Del
        if (f.cursor < f.length()) f.text.erase(static_cast<std::size_t>(f.cursor), 1);
        return true;
    case key::backspace:
        if (f.cursor > 0) f.text.erase(static_cast<std::size_t>(--f.cursor), 1);
        return true;
    default: break;
    }
    if (key < 32 || key > 255 || key == 127) return false;
    if (f.text.size() >= f.capacity) {
        error_beep(kit);
        return true;
    }
    f.text.insert(static_cast<std::size_t>(f.cursor++), 1, static_cast<char>(key));
    return true;
}

void cut_trailing_blanks(std::string& text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
}

} // namespace

int input_box(Kit& kit, int row, int col, std::string_view prompt, std::string& buffer, int width,
              std::size_t capacity) {
    Field f;
    f.capacity = capacity;
    f.text = buffer.substr(0, std::min(buffer.size(), capacity));
    f.cursor = f.length();
    // The box: frame, a blank column, the prompt, a blank, the field, a blank column, frame.
    const int room = screen_cols - 2 - 2 - (kit.popup_shadow ? 2 : 0);
    f.width = std::clamp(width, 1, room - 2);
    // A prompt too long for the screen is cut so that the field keeps at least a column.
    const int prompt_width = std::min(static_cast<int>(prompt.size()), room - 1 - f.width);
    f.width = std::clamp(width, 1, std::max(1, room - prompt_width - 1));
    const int box_width = std::min(room, prompt_width + 1 + f.width) + 4;
    const Rect box = place_box(kit, row, col, 3, box_width);
    const WindowColors& colors = kit.dialog_colors;

    Video& video = kit.machine.video;
    const CursorKeeper cursor(video);
    if (open_popup_with(kit, box, {}, colors) == 0) return key::escape;
    const int field_row = box.top + 1;
    const int field_col = box.left + 2 + prompt_width + 1;
    put_text(video, field_row, box.left + 2, prompt.substr(0, static_cast<std::size_t>(prompt_width)), colors.text,
             box.right - 2);
    video.cursor_visible = true;

    int result = key::escape;
    for (;;) {
        f.keep_cursor_shown();
        for (int i = 0; i < f.width; ++i) {
            const int at = f.shown_from + i;
            const std::uint8_t ch = at < f.length() ? static_cast<std::uint8_t>(f.text[static_cast<std::size_t>(at)]) : ' ';
            put(video, field_row, field_col + i, ch, colors.highlight);
        }
        video.cursor_row = field_row;
        video.cursor_col = std::min(screen_cols - 1, field_col + f.cursor - f.shown_from);
        const Input in = read_input(kit);
        if (in.click) continue; // nothing to press in the box
        if (in.key == key::enter) {
            result = key::enter;
            break;
        }
        if (in.key == key::escape) break;
        edit(kit, f, in.key);
    }
    close_popup(kit);
    // The buffer is edited in place: Esc reports that the box was left, the text stays as
    // edited, and callers that cancel on Esc (Copy) simply ignore it.
    buffer = f.text;
    cut_trailing_blanks(buffer);
    return result;
}

} // namespace quorel
