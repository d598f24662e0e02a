// SPDX-License-Identifier: MIT
// A framed column of lines with one highlighted: the body of popup menus, pick lists,
// pull-downs and cascades.
#pragma once

#include "toolkit/kit_detail.h"

#include <string>
#include <vector>

namespace quorel::kit_detail {

struct ListLine {
    std::string text;
    bool selectable = true;
    bool separator = false;
    bool checked = false;
    bool cascade = false;
    int hot = -1; // position of the hot letter in text, -1 none
};

struct MenuList {
    std::vector<ListLine> lines;
    Rect box;            // the frame on the screen
    WindowColors colors; // text, highlight, bright (hot letters), border (frame, separators)
    int selected = -1;   // -1 when no line can be chosen
    int first_shown = 0; // the line on the first inside row
};

// Columns inside the frame: a mark column, the text, a column for the cascade arrow.
int inner_width(const std::vector<ListLine>& lines);
int shown_rows(const MenuList& list);

// Selects line `wanted`, or the first selectable line after it, or before it; keeps it shown.
void select_line(MenuList& list, int wanted);
void draw_list(Video& video, const MenuList& list);
// Up/Down wrap around, Home/End, PgUp/PgDn by a page; true when the key was one of them.
bool move_in_list(MenuList& list, int key);
// The selectable line under a click, or -1.
int line_at(const MenuList& list, int row, int col);
// The selectable line whose hot letter is `key`, or -1.
int hot_line(const MenuList& list, int key);

} // namespace quorel::kit_detail
