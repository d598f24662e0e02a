// SPDX-License-Identifier: MIT
#include "screen/choice_menu.h"

#include <algorithm>
#include <new>

namespace quorel {
namespace {

// The key chosen by a character, or -1: capitals count as their small letters.
int hot_key_index(std::string_view hot_keys, std::uint8_t ascii) {
    char c = static_cast<char>(ascii);
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const auto at = hot_keys.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// The next key word from the keyboard BIOS; mouse clicks are not keys here.
KeyEvent read_bios_key(Keyboard& keyboard) {
    for (;;) {
        const KeyEvent k = keyboard.read_key();
        if (k.mouse_button == 0) return k;
    }
}

// Where the menu stands: the frame from (top, left) to (bottom, right), its items on the rows
// inside, a blank row and column beside it.
struct ChoiceBox {
    int top, left, bottom, right;
    int count;
};

void draw_choice_item(Screen& screen, const std::vector<std::string>& items, const ChoiceBox& box, int i,
                      std::uint8_t attr) {
    put_text(screen, box.top + 1 + i, box.left + 1, items[static_cast<std::size_t>(i)], attr);
}

// What one key does to the highlighted item `s`: a hot key, Enter or Escape ends the menu with
// its result; Space and Down move on, Up moves back, both round the ends.
bool apply_choice_key(const KeyEvent& k, std::string_view hot_keys, int count, int& s, int& result) {
    if (k.ascii != 0) {
        const int hot = hot_key_index(hot_keys, k.ascii);
        if (hot >= 0) { result = hot; return true; }
        if (k.ascii == 13) { result = s; return true; }
        if (k.ascii == 27) { result = -1; return true; }
        if (k.ascii == ' ') ++s;
    } else if (k.scan == scan::up) {
        --s;
    } else if (k.scan == scan::down) {
        ++s;
    }
    if (s >= count) s = 0;
    if (s < 0) s = count - 1;
    return false;
}

int choose_item(Screen& screen, const std::vector<std::string>& items, std::string_view hot_keys,
                const ChoiceBox& box) {
    int result = -1;
    int s = 0;
    for (bool done = false; !done;) {
        if (box.count > 0) {
            set_cursor(screen, box.top + 1 + s, box.left + 1);
            draw_choice_item(screen, items, box, s, screen.attr.selection);
        }
        const KeyEvent k = read_bios_key(screen.machine.keyboard);
        if (box.count > 0) draw_choice_item(screen, items, box, s, screen.attr.list);
        done = apply_choice_key(k, hot_keys, box.count, s, result);
    }
    return result;
}

} // namespace

int run_choice_menu(Screen& screen, const std::vector<std::string>& items, std::string_view hot_keys,
                    int count, int top, int left) {
    if (top < 0 || top > screen_rows - 1 || left < 0 || left > screen_cols - 1) return -2;
    const int mode = video_mode(screen);
    if (mode != 2 && mode != 3 && mode != 7) end_program(1);

    count = std::clamp(count, 0, static_cast<int>(items.size()));
    std::size_t width = 0;
    for (int i = 0; i < count; ++i) width = std::max(width, items[static_cast<std::size_t>(i)].size());
    const int w = static_cast<int>(std::min<std::size_t>(width, screen_cols));
    const ChoiceBox box{top, left, top + count + 1, left + w + 2, count};
    if (box.bottom + 1 > 24 || box.right + 1 > 79) return -2;

    std::vector<std::uint8_t> saved;
    try {
        saved.reserve(static_cast<std::size_t>(2 * (box.bottom - top + 1) * (box.right - left + 1)));
    } catch (const std::bad_alloc&) {
        end_program(1);
    }
    save_and_blank(screen, top, box.bottom + 1, left, box.right + 1, saved);
    draw_double_box(screen, top, left, box.bottom, box.right);
    for (int i = 0; i < count; ++i) draw_choice_item(screen, items, box, i, screen.attr.list);
    const int result = choose_item(screen, items, hot_keys, box);
    restore_area(screen, top, box.bottom + 1, left, box.right + 1, saved);
    return result;
}

} // namespace quorel
