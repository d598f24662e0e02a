// SPDX-License-Identifier: MIT
#include "toolkit/menu_list.h"

#include <algorithm>

namespace quorel {
using namespace kit_detail;

// Shows a framed popup of text lines and loops on input until a line is chosen or the list is
// left, then closes the popup. The result is the chosen line counted from 1, or 0 for none. Each
// pass redraws before it reads, so a move or an ignored input just goes round again.
int pick_list(Kit& kit, int row, int col, const std::vector<std::string>& texts, int first,
              const std::vector<int>& exit_keys, std::string_view title) {
    const CursorKeeper cursor(kit.machine.video);
    MenuList list;
    for (const std::string& text : texts) {
        ListLine line;
        line.text = text;
        line.hot = hot_letter(text, false);
        list.lines.push_back(std::move(line));
    }
    // Tall lists scroll inside a box that fits the screen.
    const int shadow_rows = kit.popup_shadow ? 1 : 0;
    // At least one row stays even for an empty list. On a 25-row screen with a shadow, 30 texts
    // get 25 - 2 - 1 = 22 rows.
    const int rows = std::clamp(static_cast<int>(texts.size()), 1, screen_rows - 2 - shadow_rows);
    const int width = std::max(inner_width(list.lines), static_cast<int>(title.size()) + 4) + 2;
    list.box = place_box(kit, row, col, rows + 2, width);
    list.colors = kit.menu_colors;
    if (open_popup_with(kit, list.box, title, list.colors) == 0) return 0;
    select_line(list, first - 1);

    int result = 0;
    for (;;) {
        draw_list(kit.machine.video, list);
        const Input in = read_input(kit);
        if (in.click) {
            const int at = line_at(list, in.row, in.col);
            if (at < 0) continue;
            result = at + 1;
            break;
        }
        // Tested before Enter, movement and hot letters, so a caller's exit key overrides their
        // usual meaning.
        if (in.key == key::escape || std::find(exit_keys.begin(), exit_keys.end(), in.key) != exit_keys.end()) {
            result = 0;
            break;
        }
        if (in.key == key::enter) {
            if (list.selected < 0) continue;
            result = list.selected + 1;
            break;
        }
        if (move_in_list(list, in.key)) continue;
        const int hot = hot_line(list, in.key);
        if (hot >= 0) {
            result = hot + 1;
            break;
        }
    }
    close_popup(kit);
    return result;
}

} // namespace quorel
