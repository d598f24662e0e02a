// SPDX-License-Identifier: MIT
#include "toolkit/menu_bar_row.h"
#include "toolkit/menu_list.h"

#include <algorithm>
#include <optional>

namespace quorel {
using namespace kit_detail;

namespace {

MenuList list_of(const std::vector<PullDownItem>& items, const WindowColors& colors) {
    MenuList list;
    for (const PullDownItem& item : items) {
        ListLine line;
        line.text = item.text;
        line.separator = item.text.empty();
        line.selectable = !line.separator && item.code >= 0;
        line.checked = item.checked;
        line.cascade = !item.cascade.empty();
        line.hot = line.selectable ? hot_letter(item.text) : -1;
        list.lines.push_back(std::move(line));
    }
    list.colors = colors;
    return list;
}

// A pull-down or cascade: its items, the list drawn from them and the popup showing it; closed
// while it has no items.
struct MenuPopup {
    const std::vector<PullDownItem>* items = nullptr;
    MenuList list;
    explicit operator bool() const { return items != nullptr; }
};

MenuPopup open_menu(Kit& kit, const std::vector<PullDownItem>& items, int top, int left,
                    const WindowColors& colors) {
    MenuPopup menu;
    menu.items = &items;
    menu.list = list_of(items, colors);
    menu.list.box = place_box(kit, top, left, static_cast<int>(items.size()) + 2, inner_width(menu.list.lines) + 2);
    if (open_popup_with(kit, menu.list.box, {}, colors) == 0) return MenuPopup{};
    select_line(menu.list, 0);
    return menu;
}

void close_menu(Kit& kit, MenuPopup& menu) {
    if (!menu) return;
    close_popup(kit);
    menu = MenuPopup{};
}

// What an event did to an open bar: nothing yet, or the bar is done with this result.
using Outcome = std::optional<int>;

// A menu bar while it runs: the lit entry, its pull-down and the cascade opened from it. It
// puts the bar row back as it was when it goes.
class OpenBar {
public:
    OpenBar(Kit& kit, const MenuBar& bar, const std::vector<int>& exit_keys, const WindowColors& colors)
        : kit_(kit), video_(kit.machine.video), bar_(bar), exit_keys_(exit_keys), colors_(colors),
          labels_(bar_labels(kit, bar)), bar_row_(bar_row(kit)), row_before_(save_cells(video_, bar_row_)) {}
    ~OpenBar() {
        close_menu(kit_, cascade_);
        close_menu(kit_, pull_);
        restore_cells(video_, bar_row_, row_before_);
    }
    OpenBar(const OpenBar&) = delete;
    OpenBar& operator=(const OpenBar&) = delete;

    void draw() const {
        draw_bar(video_, bar_row_, labels_, current_, colors_);
        if (pull_) draw_list(video_, pull_.list);
        if (cascade_) draw_list(video_, cascade_.list);
    }

    // Moving to an entry: one without a pull-down is chosen at once.
    Outcome go_to_entry(int index) {
        open_entry(index);
        const BarEntry& entry = bar_[static_cast<std::size_t>(index)];
        if (entry.pull_down.empty()) return entry.code;
        return std::nullopt;
    }

    Outcome click(int row, int col) {
        if (cascade_ && cascade_.list.box.contains(row, col)) {
            const int line = line_at(cascade_.list, row, col);
            return line < 0 ? Outcome{} : choose_line(line);
        }
        if (pull_ && pull_.list.box.contains(row, col)) {
            const int line = line_at(pull_.list, row, col);
            if (line < 0) return std::nullopt;
            close_menu(kit_, cascade_);
            return choose_line(line);
        }
        const int entry = label_at(labels_, row, col);
        if (entry < 0) return 0; // a click away from the menus closes the bar
        return go_to_entry(entry);
    }

    Outcome key(int key) {
        if (key == key::escape) return escape();
        if (key == key::left || key == key::right) return sideways(key);
        if (key == key::enter) return enter();
        if (MenuList* list = top_list()) {
            if (move_in_list(*list, key)) return std::nullopt;
            if (const int line = hot_line(*list, key); line >= 0) {
                list->selected = line;
                return choose_line(line);
            }
        } else if (const int entry = label_with_hot_key(labels_, key); entry >= 0) {
            return go_to_entry(entry);
        }
        if (const int alt = menu_bar_alt_key(bar_, key)) return go_to_entry(alt - 1);
        return exit_key(key);
    }

private:
    void open_entry(int index) {
        close_menu(kit_, cascade_);
        close_menu(kit_, pull_);
        current_ = index;
        const BarEntry& entry = bar_[static_cast<std::size_t>(index)];
        if (!entry.pull_down.empty())
            pull_ = open_menu(kit_, entry.pull_down, labels_.row + 1, labels_.cols[static_cast<std::size_t>(index)],
                              colors_);
    }

    // The list keys go to: the cascade, else the pull-down; none when the entry has no pull-down.
    MenuList* top_list() {
        if (cascade_) return &cascade_.list;
        return pull_ ? &pull_.list : nullptr;
    }

    // Enter, a hot letter or a click on a line: a cascade opens beside its item, any other
    // item is chosen.
    Outcome choose_line(int line) {
        const MenuPopup& menu = cascade_ ? cascade_ : pull_;
        const PullDownItem& item = (*menu.items)[static_cast<std::size_t>(line)];
        if (cascade_ || item.cascade.empty()) return item.code;
        pull_.list.selected = line;
        draw_list(video_, pull_.list);
        const int item_row = pull_.list.box.top + 1 + line - pull_.list.first_shown;
        cascade_ = open_menu(kit_, item.cascade, item_row - 1, pull_.list.box.right + 1, colors_);
        return std::nullopt;
    }

    // Esc closes the cascade, else the bar.
    Outcome escape() {
        if (!cascade_) return 0;
        close_menu(kit_, cascade_);
        return std::nullopt;
    }

    // Left in a cascade goes back to its pull-down; Right on an item with a cascade opens it;
    // otherwise both move along the bar.
    Outcome sideways(int key) {
        if (key == key::left && cascade_) {
            close_menu(kit_, cascade_);
            return std::nullopt;
        }
        if (key == key::right && !cascade_ && pull_ && pull_.list.selected >= 0 &&
            pull_.list.lines[static_cast<std::size_t>(pull_.list.selected)].cascade)
            return choose_line(pull_.list.selected);
        const int n = static_cast<int>(bar_.size());
        open_entry((current_ + (key == key::left ? n - 1 : 1)) % n);
        return std::nullopt;
    }

    // Enter chooses the lit line, or the entry itself when it has no pull-down.
    Outcome enter() {
        const MenuList* list = top_list();
        if (!list) return bar_[static_cast<std::size_t>(current_)].code;
        if (list->selected < 0) return std::nullopt;
        return choose_line(list->selected);
    }

    // An exit key closes the bar with minus its place (from 1) in the list.
    Outcome exit_key(int key) const {
        const auto exit = std::find(exit_keys_.begin(), exit_keys_.end(), key);
        if (key == 0 || exit == exit_keys_.end()) return std::nullopt;
        return -static_cast<int>(exit - exit_keys_.begin()) - 1;
    }

    Kit& kit_;
    Video& video_;
    const MenuBar& bar_;
    const std::vector<int>& exit_keys_;
    const WindowColors colors_;
    const LabelRow labels_;
    const Rect bar_row_;
    const std::vector<Cell> row_before_;
    int current_ = 0;
    MenuPopup pull_, cascade_;
};

} // namespace

int run_menu_bar(Kit& kit, const MenuBar& bar, int entry, const std::vector<int>& exit_keys,
                 std::uint8_t text_attr, std::uint8_t highlight_attr, std::uint8_t bright_attr) {
    if (bar.empty()) return 0;
    const CursorKeeper cursor(kit.machine.video);
    OpenBar open(kit, bar, exit_keys, WindowColors{text_attr, highlight_attr, bright_attr, text_attr});
    // Opened at an entry without a pull-down (its Alt+letter): that entry is chosen at once.
    Outcome done = open.go_to_entry(std::clamp(entry - 1, 0, static_cast<int>(bar.size()) - 1));
    while (!done) {
        open.draw();
        const Input in = read_input(kit);
        done = in.click ? open.click(in.row, in.col) : open.key(in.key);
    }
    return *done;
}

} // namespace quorel
