// SPDX-License-Identifier: MIT
// The file list screen: a directory's files in a popup over the tree, its menu bar and keys.
#include "browser/browser_menus.h"
#include "browser/browser_screen.h"
#include "browser/file_commands.h"
#include "browser/file_tags.h"
#include "browser/statistics.h"
#include "platform/dos_path.h"

#include <new>

namespace quorel {
namespace {

struct FileScreen {
    BrowserView& view;
    std::string directory; // the listing directory, "" for the root
    std::string pattern;   // directory followed by "\*.*"
    FileList files;
    int window = 0;
    std::size_t current = 0; // index of the highlighted entry
    int row = 1;
    bool reread = false;
    TagTotals tags;
};

bool step(FileScreen& screen, bool down);

// The mark of a tagged line, in the blank column before it (an asterisk outside UTF-8).
constexpr char tag_mark = '\x04';

int height_of(Kit& kit) {
    const Window& window = current_window(kit);
    return window.bottom - window.top + 1;
}

void read_files(FileScreen& screen) {
    try {
        screen.files = scan_files(screen.view.dos, screen.pattern, screen.view.state.sort,
                                  screen.view.bytes_per_cluster);
    } catch (const std::bad_alloc&) {
        screen.files = FileList{};
        fatal_browser_error(screen.view.kit, "Out of memory.");
    }
}

void draw_file_line(Kit& kit, const FileEntry& entry, int row, bool highlighted) {
    const Window& window = current_window(kit);
    print_at(kit, row, 1, entry.tagged ? window.colors.bright : window.colors.text,
             std::string(1, entry.tagged ? tag_mark : ' '));
    print_at(kit, row, 2, highlighted ? window.colors.highlight : window.colors.text, format_file_line(entry));
}

// The frame with the pattern on its top row and, while files are tagged, their count and
// bytes on its bottom row.
void draw_file_frame(FileScreen& screen) {
    Kit& kit = screen.view.kit;
    frame_window(kit);
    const std::uint8_t bright = current_window(kit).colors.bright;
    print_centered(kit, 0, bright, screen.pattern);
    if (screen.tags.count > 0) {
        std::string summary = tag_summary(screen.tags);
        summary.insert(summary.begin(), ' ');
        summary += ' ';
        print_centered(kit, height_of(kit) - 1, bright, summary);
    }
}

// Insert: the highlighted file's tag goes on or off, and the highlight one line down. Its
// line is drawn again by the step, or on the last line by the key's own redraw.
void toggle_tag_and_step(FileScreen& screen) {
    toggle_tag(screen.files.entries[screen.current], screen.tags);
    draw_file_frame(screen);
    step(screen, true);
}

void draw_file_page(FileScreen& screen) {
    Kit& kit = screen.view.kit;
    clear_window(kit);
    if (screen.files.entries.empty()) {
        print_at(kit, 1, 2, current_window(kit).colors.text, "Directory is empty.");
        return;
    }
    const int last_row = height_of(kit) - 2;
    std::size_t index = screen.current;
    for (int row = 1; row <= last_row && index < screen.files.entries.size(); ++row, ++index) {
        draw_file_line(kit, screen.files.entries[index], row, row == 1);
    }
}

// The highlighted entry at its row, its successors below, its predecessors above.
void redraw_file_page(FileScreen& screen) {
    Kit& kit = screen.view.kit;
    const auto& entries = screen.files.entries;
    if (entries.empty()) return;
    const int last_row = height_of(kit) - 2;
    draw_file_line(kit, entries[screen.current], screen.row, true);
    for (int row = screen.row + 1; row <= last_row; ++row) {
        const std::size_t index = screen.current + static_cast<std::size_t>(row - screen.row);
        if (index >= entries.size()) break;
        draw_file_line(kit, entries[index], row, false);
    }
    for (int row = screen.row - 1; row >= 1; --row) {
        const std::size_t back = static_cast<std::size_t>(screen.row - row);
        if (back > screen.current) break;
        draw_file_line(kit, entries[screen.current - back], row, false);
    }
}

bool step(FileScreen& screen, bool down) {
    Kit& kit = screen.view.kit;
    const auto& entries = screen.files.entries;
    if (down ? screen.current + 1 >= entries.size() : screen.current == 0) return false;
    draw_file_line(kit, entries[screen.current], screen.row, false);
    if (down) {
        if (screen.row < height_of(kit) - 2) ++screen.row; else scroll_window_up(kit, 1);
        ++screen.current;
    } else {
        if (screen.row > 1) --screen.row; else scroll_window_down(kit, 1);
        --screen.current;
    }
    return true;
}

void steps(FileScreen& screen, bool down, std::size_t count) {
    while (count-- > 0 && step(screen, down)) {
    }
}

void leave_to_screen(FileScreen& screen, int saved_click_key) {
    Kit& kit = screen.view.kit;
    screen.files = FileList{};
    close_popup(kit);
    kit.left_click_key = saved_click_key;
    select_window(kit, 0);
}

// The file list has no accelerators: only a key that opens the bar gives a code.
int menu_code(FileScreen& screen, int k, bool& opened) {
    return run_bar_for_key(screen.view.kit, screen.view.state.file_bar, k, screen.window, opened);
}

void act_on_code(FileScreen& screen, int code) {
    Kit& kit = screen.view.kit;
    BrowserState& state = screen.view.state;
    const bool has_entry = !screen.files.entries.empty();
    FileEntry* entry = has_entry ? &screen.files.entries[screen.current] : nullptr;
    switch (code) {
    case browser_code::delete_file:
        if (!entry) { error_beep(kit); return; }
        delete_files(kit, screen.view.dos, state, screen.directory, *entry);
        screen.reread = true;
        return;
    case browser_code::copy_file:
        if (!entry) { error_beep(kit); return; }
        copy_files(kit, screen.view.dos, state, screen.directory, *entry);
        redraw_file_page(screen);
        return;
    case browser_code::file_statistics:
        show_file_statistics(kit, screen.files, screen.view.bytes_per_cluster);
        return;
    case sort_by_name:
    case sort_by_extension:
    case sort_by_size:
    case sort_by_date:
        check_menu_item(state.file_bar, state.sort.key, false);
        state.sort.key = code;
        check_menu_item(state.file_bar, state.sort.key, true);
        screen.reread = true;
        return;
    case browser_code::reverse_sort:
        state.sort.direction = -state.sort.direction;
        check_menu_item(state.file_bar, browser_code::reverse_sort, state.sort.direction == -1);
        screen.reread = true;
        return;
    case browser_code::file_refresh:
        clear_window(kit);
        screen.reread = true;
        return;
    case browser_code::toggle_archive:
    case browser_code::toggle_read_only:
    case browser_code::toggle_hidden_system: {
        if (!entry) { error_beep(kit); return; }
        const std::uint8_t bits = code == browser_code::toggle_archive     ? dos_attr::archive
                                  : code == browser_code::toggle_read_only ? dos_attr::read_only
                                                                           : dos_attr::hidden | dos_attr::system;
        toggle_attribute(screen.view.dos, screen.directory, *entry, bits);
        redraw_file_page(screen);
        return;
    }
    default: sound(kit, 100, 1); return;
    }
}

enum class KeyOutcome { stay, leave, pick };

KeyOutcome act_on_key(FileScreen& screen, int k) {
    Kit& kit = screen.view.kit;
    if (k == key::escape) return KeyOutcome::leave;
    if (screen.files.entries.empty()) {
        error_beep(kit); // nothing to move over or pick
        return KeyOutcome::stay;
    }
    const std::size_t page = static_cast<std::size_t>(height_of(kit) - 3);
    switch (k) {
    case key::down: step(screen, true); break;
    case key::up: step(screen, false); break;
    case key::page_down: steps(screen, true, page); break;
    case key::page_up: steps(screen, false, page); break;
    case key::home: steps(screen, false, screen.current); break;
    case key::end: steps(screen, true, screen.files.entries.size()); break;
    case key::insert: toggle_tag_and_step(screen); break;
    case key::enter: return KeyOutcome::pick;
    default: error_beep(kit); break;
    }
    draw_file_line(kit, screen.files.entries[screen.current], screen.row, true);
    return KeyOutcome::stay;
}

bool file_scroll_bar_shown(FileScreen& screen) {
    Kit& kit = screen.view.kit;
    return kit.scroll_bar && screen.files.file_count > static_cast<std::size_t>(height_of(kit) - 2);
}

// A left click: on a bar entry it opens the bar there; on a line it moves the highlight there,
// and a second click on that line (the second of a double click too) picks it; above or below
// the scroll bar's thumb it pages.
// `clicked` is the entry the previous click highlighted, if the previous input was that click,
// else no_click.
constexpr std::size_t no_click = static_cast<std::size_t>(-1);

KeyOutcome act_on_click(FileScreen& screen, const KeyInput& in, std::size_t& clicked) {
    Kit& kit = screen.view.kit;
    const std::size_t before = clicked;
    clicked = no_click;
    bool opened = false;
    const int code = run_bar_for_click(kit, screen.view.state.file_bar, in.row, in.col, screen.window, opened);
    if (opened) {
        if (code > 0) act_on_code(screen, code);
        return KeyOutcome::stay;
    }
    const auto& entries = screen.files.entries;
    if (entries.empty()) return KeyOutcome::stay;
    if (file_scroll_bar_shown(screen)) {
        const ScrollBarPart part = scroll_bar_part(kit, static_cast<int>(screen.current),
                                                   static_cast<int>(screen.files.file_count), in.row, in.col);
        if (part == ScrollBarPart::before_thumb) return act_on_key(screen, key::page_up);
        if (part == ScrollBarPart::after_thumb) return act_on_key(screen, key::page_down);
        if (part == ScrollBarPart::thumb) return KeyOutcome::stay;
    }
    const auto line = clicked_line(kit, in, height_of(kit) - 2, true, screen.row, screen.current, entries.size());
    if (!line) return KeyOutcome::stay;
    if (line->distance == 0) {
        if (before == screen.current) return KeyOutcome::pick;
    } else {
        steps(screen, line->down, line->distance);
        draw_file_line(kit, entries[screen.current], screen.row, true);
    }
    clicked = screen.current;
    return KeyOutcome::stay;
}

// Draws the file bar over the tree and opens the list's popup; returns the click key to
// put back when the list closes.
int open_file_screen(FileScreen& screen) {
    BrowserView& view = screen.view;
    Kit& kit = view.kit;
    select_window(kit, 0);
    draw_menu_bar(kit, view.state.file_bar, kit.menu_colors.text, kit.menu_colors.bright);
    check_menu_item(view.state.file_bar, view.state.sort.key, true);
    select_window(kit, view.tree_window);

    const int saved_click_key = kit.left_click_key;
    // A click must not pick a file: in the kit's dialogs over the list it is Space, and on the
    // list only a second click on the same line picks.
    kit.left_click_key = key::space;

    const Window tree = current_window(kit);
    screen.window = open_popup(kit, tree.top + 2, tree.right - 5 - 46, tree.bottom - 3, tree.right - 5, "",
                               class_dialog);
    shadow_window(kit);
    draw_file_frame(screen);
    draw_file_page(screen);
    return saved_click_key;
}

// After a command that changed the listing: read it again, highlight its first entry.
void reread_files(FileScreen& screen) {
    screen.reread = false;
    const std::vector<FileEntry> before = std::move(screen.files.entries);
    screen.files = FileList{};
    read_files(screen);
    // The files it still finds keep their tags.
    screen.tags = carry_tags(before, screen.files.entries);
    draw_file_frame(screen);
    screen.current = 0;
    screen.row = 1;
    draw_file_page(screen);
}

// One input: a click, a key that opens the bar and runs its command, or a key of the list.
KeyOutcome act_on_input(FileScreen& screen, std::size_t& clicked) {
    const KeyInput in = get_input(screen.view.kit);
    if (in.click) return act_on_click(screen, in, clicked);
    clicked = no_click;
    bool opened = false;
    const int code = menu_code(screen, in.key, opened);
    if (code > 0) {
        act_on_code(screen, code);
        return KeyOutcome::stay;
    }
    if (opened) return KeyOutcome::stay;
    return act_on_key(screen, in.key);
}

FileListResult leave_file_list(FileScreen& screen, KeyOutcome outcome, int saved_click_key) {
    BrowserView& view = screen.view;
    Kit& kit = view.kit;
    if (outcome == KeyOutcome::leave) {
        leave_to_screen(screen, saved_click_key);
        draw_menu_bar(kit, view.state.directory_bar, kit.menu_colors.text, kit.menu_colors.bright);
        select_window(kit, view.tree_window);
        return FileListResult::back;
    }
    try {
        // With tags, Enter picks every tagged file in list order; else the highlighted one.
        view.picked.clear();
        for (const FileEntry& entry : screen.files.entries)
            if (entry.tagged) view.picked.push_back(join_dos_path(screen.directory, entry.name));
        if (view.picked.empty())
            view.picked.push_back(join_dos_path(screen.directory, screen.files.entries[screen.current].name));
    } catch (const std::bad_alloc&) {
        view.picked.clear();
        return FileListResult::no_memory;
    }
    leave_to_screen(screen, saved_click_key);
    delete_window(kit, view.tree_window);
    return FileListResult::picked;
}

} // namespace

FileListResult show_file_list(BrowserView& view, const DirectoryNode* node) {
    Kit& kit = view.kit;
    FileScreen screen{view, directory_path(view.tree, node), {}, {}, 0, 0, 1, false, {}};
    screen.pattern = join_dos_path(screen.directory, "*.*");
    read_files(screen);
    if (screen.files.entries.empty()) {
        message_box(kit, -1, -1, "Directory is empty.");
        return FileListResult::back;
    }
    const int saved_click_key = open_file_screen(screen);
    std::size_t clicked = no_click; // the line the previous input, a click, highlighted
    for (;;) {
        if (screen.reread) reread_files(screen);
        if (file_scroll_bar_shown(screen)) {
            draw_scroll_bar(kit, static_cast<int>(screen.current), static_cast<int>(screen.files.file_count));
        }
        const KeyOutcome outcome = act_on_input(screen, clicked);
        if (outcome != KeyOutcome::stay) return leave_file_list(screen, outcome, saved_click_key);
    }
}

} // namespace quorel
