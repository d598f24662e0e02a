// SPDX-License-Identifier: MIT
#include "toolkit/menu_bar_row.h"

namespace quorel {
using namespace kit_detail;

namespace kit_detail {

// The bar's entries as labels on the current window's top row, from its second column.
LabelRow bar_labels(Kit& kit, const MenuBar& bar) {
    const Window& w = current_window(kit);
    std::vector<std::string> texts;
    for (const BarEntry& entry : bar) texts.push_back(entry.text);
    // With no gap the labels adjoin, so a click between the first and last label lands on an
    // entry.
    return lay_out_labels(w.top, w.left + 1, 0, w.right, std::move(texts));
}

// The whole top row of the current window.
Rect bar_row(Kit& kit) {
    const Window& w = current_window(kit);
    return Rect{w.top, w.left, w.top, w.right};
}

void draw_bar(Video& video, const Rect& bar_row, const LabelRow& labels, int lit, const WindowColors& colors) {
    // The fill comes first: the labels cover only part of the row, and a fill afterwards would
    // erase them.
    fill(video, bar_row, ' ', colors.text);
    draw_labels(video, labels, lit, colors);
}

} // namespace kit_detail

namespace {

// An item without an accelerator holds 0, so without the first test a key of 0 would match it.
bool same_key(int key, int wanted) { return wanted != 0 && key == wanted; }

int find_accelerator(const std::vector<PullDownItem>& items, int key) {
    for (const PullDownItem& item : items) {
        if (same_key(key, item.key)) return item.code;
        // An item is tried before its cascade, depth first. A code of 0 reads as not found, so the
        // search goes on with the next item.
        if (const int code = find_accelerator(item.cascade, key)) return code;
    }
    return 0;
}

void check_items(std::vector<PullDownItem>& items, int code, bool on) {
    for (PullDownItem& item : items) {
        // There is no early exit: all items sharing the code are set, at any depth.
        if (item.code == code) item.checked = on;
        check_items(item.cascade, code, on);
    }
}

} // namespace

void draw_menu_bar(Kit& kit, const MenuBar& bar, std::uint8_t text_attr, std::uint8_t bright_attr) {
    // Nothing is lit at rest, so the highlight slot merely repeats the text colour.
    draw_bar(kit.machine.video, bar_row(kit), bar_labels(kit, bar), -1,
             WindowColors{text_attr, text_attr, bright_attr, text_attr});
}

int menu_bar_alt_key(const MenuBar& bar, int key) {
    for (std::size_t i = 0; i < bar.size(); ++i) {
        // Digits are left out here, unlike in the laid-out labels, where a digit can be the hot
        // letter.
        const int hot = hot_letter(bar[i].text, false);
        if (hot >= 0 && key != 0 && key == key::alt(bar[i].text[static_cast<std::size_t>(hot)]))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

int menu_bar_entry_at(Kit& kit, const MenuBar& bar, int row, int col) {
    // Adding 1 turns the index into an entry number and the -1 of a miss into 0. The bar's window
    // must be the current one, since the labels are laid out from it.
    return label_at(bar_labels(kit, bar), row, col) + 1;
}

int menu_bar_accelerator(const MenuBar& bar, int key) {
    for (const BarEntry& entry : bar) {
        if (same_key(key, entry.key)) return entry.code;
        if (const int code = find_accelerator(entry.pull_down, key)) return code;
    }
    return 0;
}

void check_menu_item(MenuBar& bar, int code, bool on) {
    for (BarEntry& entry : bar) check_items(entry.pull_down, code, on);
}

} // namespace quorel
