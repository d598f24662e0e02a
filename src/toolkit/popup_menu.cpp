// SPDX-License-Identifier: MIT
#include "toolkit/menu_list.h"

namespace quorel {
using namespace kit_detail;

namespace {

// Turns an array of menu items into list lines, runs them as a popup placed from the current
// window's corner, and returns the chosen item's code. Escape, or a popup that cannot open, gives
// 0; Left and Right come back as their own key codes. The codes are kept in step with the lines,
// so a line's index finds its code.
ListLine line_of(const MenuItem& item) {
    ListLine line;
    line.text = item.text;
    line.separator = line.text.empty();
    line.selectable = item.code >= 0 && !line.separator;
    // The sign is tested first because a negative code such as -1 has the checked bit set too.
    line.checked = item.code >= 0 && (item.code & menu_checked) != 0;
    line.hot = line.selectable ? hot_letter(line.text) : -1;
    return line;
}

} // namespace

int run_popup_menu(Kit& kit, int row, int col, const MenuItem* items) {
    const CursorKeeper cursor(kit.machine.video);
    std::vector<int> codes;
    MenuList list;
    // Only a null text ends the array; an empty text is a separator line.
    for (const MenuItem* item = items; item && item->text; ++item) {
        list.lines.push_back(line_of(*item));
        // Without the checked bit, an item returns the same code whether marked or not.
        codes.push_back(item->code & ~menu_checked);
    }
    const Window& here = current_window(kit);
    list.box = place_box(kit, here.top + row, here.left + col, static_cast<int>(list.lines.size()) + 2,
                         inner_width(list.lines) + 2);
    list.colors = kit.menu_colors;
    if (open_popup_with(kit, list.box, {}, list.colors) == 0) return 0;
    select_line(list, 0);

    int result = 0;
    for (;;) {
        draw_list(kit.machine.video, list);
        const Input in = read_input(kit);
        int chosen = -1;
        if (in.click) {
            chosen = line_at(list, in.row, in.col);
            if (chosen < 0) continue; // a click beside the menu chooses nothing
        } else if (in.key == key::enter) {
            chosen = list.selected;
            if (chosen < 0) continue;
        } else if (in.key == key::escape) {
            result = 0;
            break;
        } else if (in.key == key::left || in.key == key::right) {
            result = in.key;
            break;
        } else if (move_in_list(list, in.key)) {
            continue;
        } else {
            chosen = hot_line(list, in.key);
            if (chosen < 0) continue;
        }
        result = codes[static_cast<std::size_t>(chosen)];
        break;
    }
    close_popup(kit);
    return result;
}

} // namespace quorel
