#include "toolkit/menu_list.h"

#include <algorithm>
#include <optional>

namespace quorel {
using namespace kit_detail;

namespace {

// Where the entries stand on the bar row: each as its text with a blank on either side.
struct BarLayout {
    int row = 0, left = 0, right = 0;
    std::vector<int> cols;
    std::vector<int> hot;
};

BarLayout layout_of(Kit& kit, const MenuBar& bar) {
    const Window& w = current_window(kit);
    BarLayout layout;
    layout.row = w.top;
    layout.left = w.left;
    layout.right = w.right;
    int col = w.left + 1;
    for (const BarEntry& entry : bar) {
        layout.cols.push_back(col);
        layout.hot.push_back(hot_letter(entry.text));
        col += static_cast<int>(entry.text.size()) + 2;
    }
    return layout;
}

void draw_bar(Video& video, const MenuBar& bar, const BarLayout& layout, int lit, std::uint8_t text_attr,
              std::uint8_t highlight_attr, std::uint8_t bright_attr) {
    fill(video, Rect{layout.row, layout.left, layout.row, layout.right}, ' ', text_attr);
    for (std::size_t i = 0; i < bar.size(); ++i) {
        const bool is_lit = static_cast<int>(i) == lit;
        const std::uint8_t attr = is_lit ? highlight_attr : text_attr;
        put_text(video, layout.row, layout.cols[i], " " + bar[i].text + " ", attr, layout.right);
        if (!is_lit && layout.hot[i] >= 0 && layout.cols[i] + 1 + layout.hot[i] <= layout.right)
            put(video, layout.row, layout.cols[i] + 1 + layout.hot[i],
                static_cast<std::uint8_t>(bar[i].text[static_cast<std::size_t>(layout.hot[i])]), bright_attr);
    }
}

int entry_under(const MenuBar& bar, const BarLayout& layout, int row, int col) {
    if (row != layout.row) return -1;
    for (std::size_t i = 0; i < bar.size(); ++i)
        if (col >= layout.cols[i] && col < layout.cols[i] + static_cast<int>(bar[i].text.size()) + 2)
            return static_cast<int>(i);
    return -1;
}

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

// An open pull-down or cascade: its items, the list drawn from them and the popup showing it.
struct OpenMenu {
    const std::vector<PullDownItem>* items = nullptr;
    MenuList list;
};

std::optional<OpenMenu> open_menu(Kit& kit, const std::vector<PullDownItem>& items, int top, int left,
                                  const WindowColors& colors) {
    OpenMenu menu;
    menu.items = &items;
    menu.list = list_of(items, colors);
    menu.list.box = place_box(kit, top, left, static_cast<int>(items.size()) + 2, inner_width(menu.list.lines) + 2);
    if (open_popup_with(kit, menu.list.box, {}, colors) == 0) return std::nullopt;
    select_line(menu.list, 0);
    return menu;
}

void close_menu(Kit& kit, std::optional<OpenMenu>& menu) {
    if (!menu) return;
    close_popup(kit);
    menu.reset();
}

bool same_key(int key, int wanted) { return wanted != 0 && key == wanted; }

int find_accelerator(const std::vector<PullDownItem>& items, int key) {
    for (const PullDownItem& item : items) {
        if (same_key(key, item.key)) return item.code;
        if (const int code = find_accelerator(item.cascade, key)) return code;
    }
    return 0;
}

void check_items(std::vector<PullDownItem>& items, int code, bool on) {
    for (PullDownItem& item : items) {
        if (item.code == code) item.checked = on;
        check_items(item.cascade, code, on);
    }
}

} // namespace

void draw_menu_bar(Kit& kit, const MenuBar& bar, std::uint8_t text_attr, std::uint8_t bright_attr) {
    draw_bar(kit.machine.video, bar, layout_of(kit, bar), -1, text_attr, text_attr, bright_attr);
}

int menu_bar_alt_key(const MenuBar& bar, int key) {
    for (std::size_t i = 0; i < bar.size(); ++i) {
        const int hot = hot_letter(bar[i].text, false);
        if (hot >= 0 && key != 0 && key == key::alt(bar[i].text[static_cast<std::size_t>(hot)]))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

int menu_bar_entry_at(Kit& kit, const MenuBar& bar, int row, int col) {
    return entry_under(bar, layout_of(kit, bar), row, col) + 1;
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

int run_menu_bar(Kit& kit, const MenuBar& bar, int entry, const std::vector<int>& exit_keys,
                 std::uint8_t text_attr, std::uint8_t highlight_attr, std::uint8_t bright_attr) {
    if (bar.empty()) return 0;
    Video& video = kit.machine.video;
    const CursorKeeper cursor(video);
    const BarLayout layout = layout_of(kit, bar);
    const Rect bar_row{layout.row, layout.left, layout.row, layout.right};
    const std::vector<Cell> row_before = save_cells(video, bar_row);
    const WindowColors colors{text_attr, highlight_attr, bright_attr, text_attr};
    const int n = static_cast<int>(bar.size());

    int current = std::clamp(entry - 1, 0, n - 1);
    std::optional<OpenMenu> pull, cascade;
    auto open_entry = [&](int index) {
        close_menu(kit, cascade);
        close_menu(kit, pull);
        current = index;
        const BarEntry& e = bar[static_cast<std::size_t>(current)];
        if (!e.pull_down.empty())
            pull = open_menu(kit, e.pull_down, layout.row + 1, layout.cols[static_cast<std::size_t>(current)], colors);
    };
    // Enter, a hot letter or a click on a line: a cascade opens beside its item, any other
    // item is chosen. True with `code` set when the bar is done.
    auto choose_line = [&](int line, int& code) {
        if (cascade) {
            code = (*cascade->items)[static_cast<std::size_t>(line)].code;
            return true;
        }
        const PullDownItem& item = (*pull->items)[static_cast<std::size_t>(line)];
        if (item.cascade.empty()) {
            code = item.code;
            return true;
        }
        pull->list.selected = line;
        draw_list(video, pull->list);
        const int item_row = pull->list.box.top + 1 + line - pull->list.first_shown;
        cascade = open_menu(kit, item.cascade, item_row - 1, pull->list.box.right + 1, colors);
        return false;
    };
    // Moving to an entry: one without a pull-down is chosen at once.
    auto go_to_entry = [&](int index, int& code) {
        open_entry(index);
        if (bar[static_cast<std::size_t>(index)].pull_down.empty()) {
            code = bar[static_cast<std::size_t>(index)].code;
            return true;
        }
        return false;
    };

    int result = 0;
    // Opened at an entry without a pull-down (its Alt+letter): that entry is chosen.
    const bool chosen_at_once = go_to_entry(current, result);
    while (!chosen_at_once) {
        draw_bar(video, bar, layout, current, text_attr, highlight_attr, bright_attr);
        if (pull) draw_list(video, pull->list);
        if (cascade) draw_list(video, cascade->list);
        MenuList* top = cascade ? &cascade->list : (pull ? &pull->list : nullptr);
        const Input in = read_input(kit);

        if (in.click) {
            if (cascade && cascade->list.box.contains(in.row, in.col)) {
                const int line = line_at(cascade->list, in.row, in.col);
                if (line >= 0 && choose_line(line, result)) break;
                continue;
            }
            if (pull && pull->list.box.contains(in.row, in.col)) {
                const int line = line_at(pull->list, in.row, in.col);
                if (line < 0) continue;
                close_menu(kit, cascade);
                if (choose_line(line, result)) break;
                continue;
            }
            const int under = entry_under(bar, layout, in.row, in.col);
            if (under < 0) {
                result = 0; // a click away from the menus closes the bar
                break;
            }
            if (go_to_entry(under, result)) break;
            continue;
        }

        const int key = in.key;
        if (key == key::escape) {
            if (cascade) {
                close_menu(kit, cascade);
                continue;
            }
            result = 0;
            break;
        }
        // Left in a cascade goes back to its pull-down; Right on an item with a cascade opens
        // it; otherwise both move along the bar.
        if (key == key::left && cascade) {
            close_menu(kit, cascade);
            continue;
        }
        if (key == key::right && !cascade && pull && pull->list.selected >= 0 &&
            pull->list.lines[static_cast<std::size_t>(pull->list.selected)].cascade) {
            choose_line(pull->list.selected, result);
            continue;
        }
        if (key == key::left || key == key::right) {
            open_entry((current + (key == key::left ? n - 1 : 1)) % n);
            continue;
        }
        if (key == key::enter) {
            if (top && top->selected >= 0) {
                if (choose_line(top->selected, result)) break;
            } else if (!top) {
                result = bar[static_cast<std::size_t>(current)].code;
                break;
            }
            continue;
        }
        if (top && move_in_list(*top, key)) continue;
        if (top) {
            const int line = hot_line(*top, key);
            if (line >= 0) {
                top->selected = line;
                if (choose_line(line, result)) break;
                continue;
            }
        } else {
            int under = -1;
            for (int i = 0; i < n && under < 0; ++i)
                if (layout.hot[static_cast<std::size_t>(i)] >= 0 &&
                    is_hot_key(key, bar[static_cast<std::size_t>(i)].text[static_cast<std::size_t>(layout.hot[static_cast<std::size_t>(i)])]))
                    under = i;
            if (under >= 0) {
                if (go_to_entry(under, result)) break;
                continue;
            }
        }
        if (const int alt = menu_bar_alt_key(bar, key)) {
            if (go_to_entry(alt - 1, result)) break;
            continue;
        }
        const auto exit = std::find(exit_keys.begin(), exit_keys.end(), key);
        if (key != 0 && exit != exit_keys.end()) {
            result = -static_cast<int>(exit - exit_keys.begin()) - 1;
            break;
        }
    }
    close_menu(kit, cascade);
    close_menu(kit, pull);
    restore_cells(video, bar_row, row_before);
    return result;
}

} // namespace quorel
