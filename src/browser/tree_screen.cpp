// SPDX-License-Identifier: MIT
// The tree screen: opening the browser, the tree window, its menu bar and its keys.
#include "browser/browser_menus.h"
#include "browser/browser_screen.h"
#include "browser/size_units.h"
#include "browser/statistics.h"

#include <algorithm>
#include <new>

namespace quorel {
namespace {

// Shows a directory tree in a window and lets the user walk it and pick files from a directory's
// list. browse_for_files opens the screen, scans the tree, puts the cursor on the root, then
// loops: each input goes to the click, menu or key handler, whose TreeOutcome says whether to go
// on, quit or return the picked files. The handlers share one TreeCursor; its node, row and
// position have to move together. Its node points into view.tree, so a scan must be followed by
// start_at_root before the cursor is used again.
constexpr std::uint8_t wait_attr = video_attr::blinking_black_on_red;
constexpr std::uint8_t tree_text_attr = video_attr::white_on_blue;
constexpr std::string_view vertical_line = "\xB3", branch = "\xC3", last_branch = "\xC0";

// Both edge rows count, so a window from row 1 to 24 is 24 high; tree lines take relative rows 1
// to height - 2, here 1 to 22.
int window_height(Kit& kit) {
    const Window& window = current_window(kit);
    return window.bottom - window.top + 1;
}

// Where the highlight stands in the tree window.
struct TreeCursor {
    const DirectoryTree* tree = nullptr;
    const DirectoryNode* node = nullptr;
    int row = 1;
    std::size_t position = 0; // place of the node in tree order
};

// One step along the tree with the window's scrolling rule; false when there is nowhere to go.
bool step(Kit& kit, TreeCursor& cursor, bool down) {
    const DirectoryNode* to = down ? tree_next(*cursor.tree, cursor.node) : tree_previous(*cursor.tree, cursor.node);
    if (!to) return false;
    // The old line is redrawn plain before any scrolling moves it. The line stepped onto is left
    // undrawn: the next step draws it plain on leaving, or the caller highlights it after the last
    // one.
    draw_tree_line(kit, *cursor.tree, cursor.row, cursor.node, false);
    const int height = window_height(kit);
    if (down) {
        if (cursor.row < height - 2) ++cursor.row; else scroll_window_up(kit, 1);
        ++cursor.position;
    } else {
        if (cursor.row > 1) --cursor.row; else scroll_window_down(kit, 1);
        --cursor.position;
    }
    cursor.node = to;
    return true;
}

// Stops early at either end of the tree, so End can simply ask for directory_count steps.
void steps(Kit& kit, TreeCursor& cursor, bool down, std::size_t count) {
    while (count-- > 0 && step(kit, cursor, down)) {
    }
}

// draw_tree highlights its first row, so the cursor is set to match: root, row 1, position 0.
void start_at_root(BrowserView& view, TreeCursor& cursor) {
    draw_tree(view.kit, view.tree, view.tree.root);
    cursor = TreeCursor{&view.tree, view.tree.root, 1, 0};
}

void draw_bar_on_screen_row(Kit& kit, const MenuBar& bar) {
    draw_menu_bar(kit, bar, kit.menu_colors.text, kit.menu_colors.bright);
}

// The menu bar code for `k`: the bar opened by slash, keypad plus or Alt+letter, or the
// accelerator. `opened` tells whether the bar ran (a bar closed without a choice does nothing).
int tree_menu_code(BrowserView& view, int k, bool& opened) {
    const MenuBar& bar = view.state.directory_bar;
    const int code = run_bar_for_key(view.kit, bar, k, view.tree_window, opened);
    return opened ? code : menu_bar_accelerator(bar, k);
}

enum class TreeOutcome { stay, quit, picked };

TreeOutcome act_on_tree_code(BrowserView& view, TreeCursor& cursor, int code) {
    Kit& kit = view.kit;
    switch (code) {
    case browser_code::tree_statistics: show_disk_statistics(kit, view.dos, view.tree.directory_count); break;
    case browser_code::quit: return TreeOutcome::quit;
    case browser_code::tree_refresh: // the scan releases the old tree first
        scan_tree(view);
        start_at_root(view, cursor);
        break;
    default: sound(kit, 100, 1); break;
    }
    return TreeOutcome::stay;
}

TreeOutcome act_on_tree_key(BrowserView& view, TreeCursor& cursor, int k) {
    Kit& kit = view.kit;
    // One less than the visible lines, so a page keeps one line of context: with 22 lines, 21
    // steps down from the last row leave the old line in the first.
    const std::size_t page = static_cast<std::size_t>(window_height(kit) - 3);
    switch (k) {
    case key::down: step(kit, cursor, true); break;
    case key::up: step(kit, cursor, false); break;
    case key::page_down: steps(kit, cursor, true, page); break;
    case key::page_up: steps(kit, cursor, false, page); break;
    case key::home: steps(kit, cursor, false, cursor.position); break;
    case key::end: steps(kit, cursor, true, view.tree.directory_count); break;
    case key::enter: {
        const FileListResult result = show_file_list(view, cursor.node);
        if (result == FileListResult::back) break;
        // On no_memory the tree window is taken down here, after window 0 is made current. The
        // outcome is picked in this case too, and browse_for_files returns nothing if view.picked
        // is empty.
        if (result == FileListResult::no_memory) {
            select_window(kit, 0);
            delete_window(kit, view.tree_window);
        }
        return TreeOutcome::picked;
    }
    default: error_beep(kit); break;
    }
    draw_tree_line(kit, view.tree, cursor.row, cursor.node, true);
    return TreeOutcome::stay;
}

// Drawing and click handling both ask this, so a click is tested against the bar only when one is
// shown: with 22 lines, from 23 directories up.
bool tree_scroll_bar_shown(Kit& kit, const BrowserView& view) {
    return kit.scroll_bar && view.tree.directory_count > static_cast<std::size_t>(window_height(kit) - 2);
}

// A left click: on a bar entry it opens the bar there; on a line it moves the highlight there,
// and a second click on that line (the second of a double click too) is Enter; above or below
// the scroll bar's thumb it pages. `clicked` is the node the previous click highlighted, if the previous input was that click.
TreeOutcome act_on_tree_click(BrowserView& view, TreeCursor& cursor, const KeyInput& in,
                              const DirectoryNode*& clicked) {
    Kit& kit = view.kit;
    const DirectoryNode* before = clicked;
    // Cleared first so that each early return below forgets the previous click; only a click on a
    // tree line sets it again.
    clicked = nullptr;
    bool opened = false;
    const int code = run_bar_for_click(kit, view.state.directory_bar, in.row, in.col, view.tree_window, opened);
    if (opened) return code > 0 ? act_on_tree_code(view, cursor, code) : TreeOutcome::stay;
    if (tree_scroll_bar_shown(kit, view)) {
        const ScrollBarPart part = scroll_bar_part(kit, static_cast<int>(cursor.position),
                                                   static_cast<int>(view.tree.directory_count), in.row, in.col);
        if (part == ScrollBarPart::before_thumb) return act_on_tree_key(view, cursor, key::page_up);
        if (part == ScrollBarPart::after_thumb) return act_on_tree_key(view, cursor, key::page_down);
        if (part == ScrollBarPart::thumb) return TreeOutcome::stay;
    }
    const auto line = clicked_line(kit, in, window_height(kit) - 2, false, cursor.row, cursor.position,
                                   view.tree.directory_count);
    if (!line) return TreeOutcome::stay;
    if (line->distance == 0) {
        // A first click on a line the keys highlighted only records it; Enter needs the click
        // before to have been on this line too.
        if (before == cursor.node) return act_on_tree_key(view, cursor, key::enter);
    } else {
        steps(kit, cursor, line->down, line->distance);
        draw_tree_line(kit, view.tree, cursor.row, cursor.node, true);
    }
    clicked = cursor.node;
    return TreeOutcome::stay;
}

void open_browser_screen(BrowserView& view) {
    Kit& kit = view.kit;
    kit.popup_shadow = false;
    // scan_tree passes this same latch to read_tree, which can then end with break_key.
    trap_break(kit, &view.state.break_latch);
    hide_cursor(kit);
    kit.keypad_grey_keys = true;
    if (view.state.directory_bar.empty()) view.state.directory_bar = make_directory_bar();
    if (view.state.file_bar.empty()) view.state.file_bar = make_file_bar();

    const Window& caller = current_window(kit);
    const int bottom = caller.bottom, right = caller.right, caller_id = kit.current;
    select_window(kit, 0);
    draw_bar_on_screen_row(kit, view.state.directory_bar);
    select_window(kit, caller_id);
    view.tree_window = create_window(kit, 1, 0, bottom, right);
    select_window(kit, view.tree_window);
    set_text_attr(kit, tree_text_attr);
    clear_window(kit);
}

} // namespace

// Leaves window 0 current and blank; freeing the tree and deleting the tree window are up to the
// caller, as the quit branch of browse_for_files does before this.
void close_browser_screen(Kit& kit) {
    mouse_off(kit);
    select_window(kit, 0);
    clear_window(kit);
}

void fatal_browser_error(Kit& kit, std::string_view message) {
    message_box(kit, -1, -1, message);
    close_browser_screen(kit);
    end_program(fatal_browser_exit_code);
}

// " 12,345 ": the directories read so far, beside " Wait " and in its attribute.
static std::string directory_count_text(std::size_t count) {
    return ' ' + grouped_digits(count) + ' ';
}

// Both failures, lack of memory and the break key, free the partly read tree before
// fatal_browser_error; any other outcome leaves it in view.tree.
void scan_tree(BrowserView& view) {
    Kit& kit = view.kit;
    DirectoryTree& tree = view.tree;
    print_abs(kit, 1, 0, wait_attr, " Wait ");
    // The count is written with every directory; the host shows it with the screen.
    const TreeProgress progress = [&kit](std::size_t count) {
        // Column 6 follows the six characters of " Wait "; both texts go when draw_tree clears the
        // window.
        print_abs(kit, 1, 6, wait_attr, directory_count_text(count));
    };
    TreeScan outcome = TreeScan::complete;
    try {
        outcome = read_tree(view.dos, tree, &view.state.break_latch, progress);
    } catch (const std::bad_alloc&) {
        free_tree(tree);
        fatal_browser_error(kit, "Out of memory.");
    }
    if (outcome == TreeScan::break_key) {
        free_tree(tree);
        fatal_browser_error(kit, "Break Key Detected -- Exiting Program");
    }
}

// Columns go by depth in steps of three: at depth 2 the branch is at 6, the line at 7 and 8, the
// name at 9. The highlight colours only the name.
void draw_tree_line(Kit& kit, const DirectoryTree& tree, int row, const DirectoryNode* node, bool highlighted) {
    const Window& window = current_window(kit);
    const std::uint8_t text = window.colors.text;
    const int width = window.right - window.left + 1;
    const int depth = tree_depth(tree, node);
    print_at(kit, row, 3 * depth + 3, highlighted ? window.colors.highlight : text, node_name(*node));
    if (depth == 0) return;
    const DirectoryNode* ancestor = node_at(tree, node->parent);
    // Walks from the parent up to level 1. An ancestor with later siblings needs its line carried
    // down past this row: for depth 3, columns 6 and 3 are checked.
    for (int level = depth - 1; level >= 1; --level, ancestor = node_at(tree, ancestor->parent)) {
        if (!ancestor->last_sibling && 3 * level < width) {
            print_at(kit, row, 3 * level, text, vertical_line);
        }
    }
    // In a window 80 wide, depth 26 leaves one column after the branch at 78, and depth 27 gives
    // -2, so no line is drawn.
    const int line_length = std::min(2, width - (3 * depth + 1)); // deep lines run off the window
    // draw_hline takes screen positions, unlike print_at, hence the window's top and left.
    if (line_length > 0) draw_hline(kit, window.top + row, window.left + 3 * depth + 1, line_length, 1);
    if (3 * depth < width) print_at(kit, row, 3 * depth, text, !node->last_sibling ? branch : last_branch);
}

void draw_tree(Kit& kit, const DirectoryTree& tree, const DirectoryNode* first) {
    clear_window(kit);
    const Window& window = current_window(kit);
    const int last_row = window.bottom - window.top - 1;
    for (int row = 1; first && row <= last_row; ++row, first = tree_next(tree, first)) {
        draw_tree_line(kit, tree, row, first, row == 1);
    }
}

std::optional<std::string> browse_for_file(Kit& kit, BrowserState& state) {
    std::optional<std::vector<std::string>> picked = browse_for_files(kit, state);
    if (!picked) return std::nullopt;
    // browse_for_files never returns an empty vector, so front() exists.
    return std::move(picked->front());
}

std::optional<std::vector<std::string>> browse_for_files(Kit& kit, BrowserState& state) {
    BrowserView view{kit, state, kit.machine.dos, {}, 0, 0, {}};
    open_browser_screen(view);
    scan_tree(view);
    view.bytes_per_cluster = cluster_size(view.dos);
    TreeCursor cursor;
    start_at_root(view, cursor);

    const DirectoryNode* clicked = nullptr; // the line the previous input, a click, highlighted
    for (;;) {
        if (tree_scroll_bar_shown(kit, view)) {
            draw_scroll_bar(kit, static_cast<int>(cursor.position), static_cast<int>(view.tree.directory_count));
        }
        const KeyInput in = get_input(kit);
        TreeOutcome outcome = TreeOutcome::stay;
        if (in.click) {
            outcome = act_on_tree_click(view, cursor, in, clicked);
        } else {
            // A key between two clicks keeps the second from counting as Enter.
            clicked = nullptr;
            const int k = in.key;
            bool opened = false;
            const int code = tree_menu_code(view, k, opened);
            // A key that opened the bar is spent even if nothing was chosen, so it does not reach
            // the tree as well.
            if (code > 0) outcome = act_on_tree_code(view, cursor, code);
            else if (!opened) outcome = act_on_tree_key(view, cursor, k);
        }
        if (outcome == TreeOutcome::quit) {
            free_tree(view.tree);
            select_window(kit, 0);
            delete_window(kit, view.tree_window);
            close_browser_screen(kit);
            return std::nullopt;
        }
        if (outcome == TreeOutcome::picked) {
            free_tree(view.tree);
            if (view.picked.empty()) return std::nullopt; // no memory for the paths
            return std::move(view.picked);
        }
    }
}

} // namespace quorel
