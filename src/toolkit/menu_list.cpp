// SPDX-License-Identifier: MIT
#include "toolkit/menu_list.h"

#include <algorithm>

namespace quorel::kit_detail {
namespace {

int line_count(const MenuList& list) { return static_cast<int>(list.lines.size()); }

bool can_select(const MenuList& list, int i) {
    return i >= 0 && i < line_count(list) && list.lines[static_cast<std::size_t>(i)].selectable &&
           !list.lines[static_cast<std::size_t>(i)].separator;
}

void keep_shown(MenuList& list) {
    // At least one row is assumed, so a box with no inside still gives usable scroll arithmetic.
    const int rows = std::max(1, shown_rows(list));
    if (list.selected < 0) return;
    if (list.selected < list.first_shown) list.first_shown = list.selected;
    if (list.selected >= list.first_shown + rows) list.first_shown = list.selected - rows + 1;
    list.first_shown = std::clamp(list.first_shown, 0, std::max(0, line_count(list) - rows));
}

// The next selectable line from `from` in `step` direction, wrapping; `from` itself when none.
int step_selectable(const MenuList& list, int from, int step) {
    const int n = line_count(list);
    int i = from;
    for (int tries = 0; tries < n; ++tries) {
        i = (i + step + n) % n;
        if (can_select(list, i)) return i;
    }
    return from;
}

void draw_line(Video& video, const MenuList& list, int row, int index) {
    const Rect& box = list.box;
    const int left = box.left + 1, right = box.right - 1;
    // Rows below the last line are blanked, so a box taller than its list shows no leftovers.
    if (index < 0 || index >= line_count(list)) {
        fill(video, Rect{row, left, row, right}, ' ', list.colors.text);
        return;
    }
    const ListLine& line = list.lines[static_cast<std::size_t>(index)];
    if (line.separator) {
        // The tees go on the frame's own columns, joining the separator to both sides.
        put(video, row, box.left, glyph::tee_left, list.colors.border);
        fill(video, Rect{row, left, row, right}, glyph::single_h, list.colors.border);
        put(video, row, box.right, glyph::tee_right, list.colors.border);
        return;
    }
    const bool lit = index == list.selected;
    const std::uint8_t attr = lit ? list.colors.highlight : list.colors.text;
    fill(video, Rect{row, left, row, right}, ' ', attr);
    if (line.checked) put(video, row, left, glyph::check, attr);
    // The text starts after the mark column and stops before the arrow column, matching the two
    // columns inner_width adds.
    put_text(video, row, left + 1, line.text, attr, right - 1);
    // A lit line keeps one colour throughout. The column test drops a hot letter that was cut off
    // with its text, which would otherwise land on the arrow column or the frame.
    if (line.hot >= 0 && line.selectable && !lit && left + 1 + line.hot <= right - 1)
        put(video, row, left + 1 + line.hot, static_cast<std::uint8_t>(line.text[static_cast<std::size_t>(line.hot)]),
            list.colors.bright);
    if (line.cascade) put(video, row, right, glyph::cascade, attr);
}

} // namespace

int inner_width(const std::vector<ListLine>& lines) {
    std::size_t widest = 0;
    for (const ListLine& line : lines) widest = std::max(widest, line.text.size());
    return static_cast<int>(widest) + 2;
}

int shown_rows(const MenuList& list) { return list.box.height() - 2; }

void select_line(MenuList& list, int wanted) {
    const int n = line_count(list);
    list.selected = -1;
    for (int i = std::clamp(wanted, 0, std::max(0, n - 1)); i < n; ++i)
        if (can_select(list, i)) {
            list.selected = i;
            break;
        }
    if (list.selected < 0)
        for (int i = std::min(wanted, n - 1); i >= 0; --i)
            if (can_select(list, i)) {
                list.selected = i;
                break;
            }
    keep_shown(list);
}

void draw_list(Video& video, const MenuList& list) {
    for (int r = 0; r < shown_rows(list); ++r) draw_line(video, list, list.box.top + 1 + r, list.first_shown + r);
}

bool move_in_list(MenuList& list, int key) {
    // With nothing to select, the movement keys still count as handled, so the caller does not go
    // on to try them as hot letters or exit keys.
    if (list.selected < 0)
        return key == key::up || key == key::down || key == key::home || key == key::end ||
               key == key::page_up || key == key::page_down;
    const int n = line_count(list);
    const int page = std::max(1, shown_rows(list));
    int to = list.selected;
    switch (key) {
    case key::up: to = step_selectable(list, list.selected, -1); break;
    case key::down: to = step_selectable(list, list.selected, +1); break;
    case key::home: to = step_selectable(list, n - 1, +1); break;
    case key::end: to = step_selectable(list, 0, -1); break;
    case key::page_up:
        to = std::max(0, list.selected - page);
        while (to < list.selected && !can_select(list, to)) ++to;
        break;
    case key::page_down:
        to = std::min(n - 1, list.selected + page);
        while (to > list.selected && !can_select(list, to)) --to;
        break;
    default: return false;
    }
    // Home and End start from lines that may not be selectable, and step_selectable can hand its
    // start back; this test keeps the selection off such a line.
    if (can_select(list, to)) list.selected = to;
    keep_shown(list);
    return true;
}

int line_at(const MenuList& list, int row, int col) {
    const Rect& box = list.box;
    // Box edges are inclusive and hold the frame, so clicks on the frame count as misses.
    if (row <= box.top || row >= box.bottom || col <= box.left || col >= box.right) return -1;
    const int index = list.first_shown + (row - box.top - 1);
    // Also refuses blank rows past the end of the list, whose index is out of range.
    return can_select(list, index) ? index : -1;
}

int hot_line(const MenuList& list, int key) {
    // Lines scrolled out of view are searched too, and the first match wins when several share a
    // letter.
    for (int i = 0; i < line_count(list); ++i) {
        const ListLine& line = list.lines[static_cast<std::size_t>(i)];
        if (line.hot >= 0 && can_select(list, i) && is_hot_key(key, line.text[static_cast<std::size_t>(line.hot)]))
            return i;
    }
    return -1;
}

} // namespace quorel::kit_detail
