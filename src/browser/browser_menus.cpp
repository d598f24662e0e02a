// SPDX-License-Identifier: MIT
#include "browser/browser_menus.h"

#include "browser/file_list.h"

namespace quorel {

// Builds the browser's two menu bars and runs either one from a key or a click. Both ways in first
// turn the input into an entry number, counted from 1 with 0 for none, and only then share
// run_bar_at(), which works in window 0 and afterwards selects the caller's window again. The
// chosen code comes back to the caller, which acts on it.
MenuBar make_directory_bar() {
    using namespace browser_code;
    // "Refresh!" has no pull-down items, so the entry carries a code of its own where "Directory"
    // has 0.
    return {
        BarEntry{"Directory",
                 {PullDownItem{"Statistics", tree_statistics, 0, {}, false},
                  PullDownItem{"Quit             (Esc)", quit, key::escape, {}, false}},
                 0, 0},
        BarEntry{"Refresh!", {}, tree_refresh, 0},
    };
}

MenuBar make_file_bar() {
    using namespace browser_code;
    // Codes are unique only within one bar: 12 is Delete here but Statistics in the directory bar,
    // so a result must be read together with the bar that gave it.
    return {
        BarEntry{"File",
                 {PullDownItem{"Delete", delete_file, 0, {}, false},
                  PullDownItem{"Copy", copy_file, 0, {}, false},
                  PullDownItem{"Attributes", attributes, 0,
                               {PullDownItem{"toggle Archive", toggle_archive, 0, {}, false},
                                PullDownItem{"toggle Read-Only", toggle_read_only, 0, {}, false},
                                PullDownItem{"toggle Hidden/System", toggle_hidden_system, 0, {}, false}},
                               false},
                  PullDownItem{"Statistics", file_statistics, 0, {}, false}},
                 0, 0},
        BarEntry{"Sort",
                 {PullDownItem{"by Name", sort_by_name, 0, {}, false},
                  PullDownItem{"by Extension", sort_by_extension, 0, {}, false},
                  PullDownItem{"by Size", sort_by_size, 0, {}, false},
                  PullDownItem{"by Date", sort_by_date, 0, {}, false},
                  PullDownItem{"Reverse Sort", reverse_sort, 0, {}, false}},
                 0, 0},
        BarEntry{"Refresh!", {}, file_refresh, 0},
    };
}

const std::vector<int>& menu_exit_keys() {
    static const std::vector<int> keys{key::escape, key::keypad_plus, key::slash, key::enter};
    return keys;
}

namespace {

int run_bar_at(Kit& kit, const MenuBar& bar, int entry, int window) {
    select_window(kit, 0);
    const int code = run_menu_bar(kit, bar, entry, menu_exit_keys(), kit.menu_colors.text,
                                  kit.menu_colors.highlight, kit.menu_colors.bright);
    select_window(kit, window);
    return code;
}

} // namespace

int run_bar_for_key(Kit& kit, const MenuBar& bar, int k, int window, bool& opened) {
    const int entry = k == key::slash || k == key::keypad_plus ? 1 : menu_bar_alt_key(bar, k);
    opened = entry != 0;
    // A result of 0 alone is ambiguous; `opened` tells a key that is not for the bar from a bar
    // that ran and gave no code.
    return opened ? run_bar_at(kit, bar, entry, window) : 0;
}

int run_bar_for_click(Kit& kit, const MenuBar& bar, int row, int col, int window, bool& opened) {
    // The click is in screen cells, so the bar is searched with window 0 selected; the caller's
    // window is selected again even when no entry was hit.
    select_window(kit, 0);
    const int entry = menu_bar_entry_at(kit, bar, row, col);
    select_window(kit, window);
    opened = entry != 0;
    return opened ? run_bar_at(kit, bar, entry, window) : 0;
}

} // namespace quorel
