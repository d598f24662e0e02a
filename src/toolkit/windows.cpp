// SPDX-License-Identifier: MIT
#include "toolkit/kit_detail.h"

#include <algorithm>

namespace quorel {
using namespace kit_detail;

namespace {

// Keeps the kit's table of windows, where an id is an index, and moves the current id and the
// hardware cursor together. Window 0 is the whole screen, made by init_screen and remade on demand
// by current_window. A popup is a window that also remembers the cells it covers and the window
// current before it, so close_popup can bring both back. Clearing, scrolling and the attribute
// setters act on the current window.
bool exists(const Kit& kit, int id) {
    return id >= 0 && id < max_windows && kit.windows[static_cast<std::size_t>(id)].has_value();
}

// Id 0 belongs to the whole screen, so the search starts at 1 and a result of 0 means the table is
// full.
int free_id(const Kit& kit) {
    for (int id = 1; id < max_windows; ++id)
        if (!kit.windows[static_cast<std::size_t>(id)]) return id;
    return 0;
}

WindowColors* colors_of(Kit& kit, int target) {
    if (target == class_dialog) return &kit.dialog_colors;
    if (target == class_menu) return &kit.menu_colors;
    if (exists(kit, target)) return &kit.windows[static_cast<std::size_t>(target)]->colors;
    return nullptr;
}

} // namespace

void init_screen(Kit& kit) {
    for (auto& w : kit.windows) w.reset();
    Window whole;
    whole.top = 0;
    whole.left = 0;
    whole.bottom = screen_rows - 1;
    whole.right = screen_cols - 1;
    whole.cursor_row = kit.machine.video.cursor_row;
    whole.cursor_col = kit.machine.video.cursor_col;
    kit.windows[0] = whole;
    kit.current = 0;
}

Window& current_window(Kit& kit) {
    if (!exists(kit, kit.current)) {
        if (!kit.windows[0]) init_screen(kit);
        kit.current = 0;
    }
    return *kit.windows[static_cast<std::size_t>(kit.current)];
}

int create_window(Kit& kit, int top, int left, int bottom, int right) {
    const int id = free_id(kit);
    if (id == 0) return 0;
    Window w;
    w.top = top;
    w.left = left;
    w.bottom = bottom;
    w.right = right;
    w.colors = current_window(kit).colors; // a new window takes over the current colours
    kit.windows[static_cast<std::size_t>(id)] = std::move(w);
    return id;
}

void set_window_style(Kit& kit, int id, int style) {
    if (exists(kit, id)) kit.windows[static_cast<std::size_t>(id)]->style = style;
}

// Covers the window's own rectangle without a shadow, apart from the cells a popup keeps.
// Restoring leaves the copy in place, so it can be put back more than once.
void save_under(Kit& kit, int id) {
    if (!exists(kit, id)) return;
    Window& w = *kit.windows[static_cast<std::size_t>(id)];
    w.saved_contents = save_cells(kit.machine.video, rect_of(w));
}

void restore_under(Kit& kit, int id) {
    if (!exists(kit, id)) return;
    const Window& w = *kit.windows[static_cast<std::size_t>(id)];
    restore_cells(kit.machine.video, rect_of(w), w.saved_contents);
}

// Each window keeps its own cursor: selecting one puts the hardware cursor back where that
// window left it, so console output resumes where it stopped.
void select_window(Kit& kit, int id) {
    if (!exists(kit, id)) return;
    kit.current = id;
    const Window& w = *kit.windows[static_cast<std::size_t>(id)];
    Video& video = kit.machine.video;
    // The stored cursor counts from the window's corner: top 20 and cursor row 10 make 30, held to
    // row 24 on a 25-row screen.
    video.cursor_row = std::clamp(w.top + w.cursor_row, 0, screen_rows - 1);
    video.cursor_col = std::clamp(w.left + w.cursor_col, 0, screen_cols - 1);
}

void delete_window(Kit& kit, int id) {
    if (id == 0 || !exists(kit, id)) return;
    const int previous = kit.windows[static_cast<std::size_t>(id)]->previous;
    // Windows that would return to the deleted one are linked past it. If 3 returns to 2 and 2 to
    // 1, deleting 2 makes 3 return to 1, not to whatever window is given id 2 next.
    for (auto& w : kit.windows)
        if (w && w->previous == id) w->previous = previous;
    kit.windows[static_cast<std::size_t>(id)].reset();
    if (kit.current == id) select_window(kit, exists(kit, previous) ? previous : 0);
}

int kit_detail::open_popup_with(Kit& kit, const Rect& r, std::string_view title, const WindowColors& colors) {
    const int previous = kit.current;
    const int id = create_window(kit, r.top, r.left, r.bottom, r.right);
    if (id == 0) return 0;
    Window& w = *kit.windows[static_cast<std::size_t>(id)];
    w.colors = colors;
    w.popup = true;
    w.previous = previous;
    // Must come before any drawing, and takes in the shadow's cells, since the shadow changes the
    // screen outside the frame.
    w.beneath = save_cells(kit.machine.video, with_shadow(r));
    w.cursor_row = 1;
    w.cursor_col = 1;
    // Selected before the drawing calls below because they work on the current window.
    select_window(kit, id);
    clear_window(kit);
    frame_window(kit);
    draw_title(kit.machine.video, r, title, colors.bright);
    if (kit.popup_shadow) shadow_window(kit);
    return id;
}

int open_popup(Kit& kit, int top, int left, int bottom, int right, std::string_view title, int colour_class) {
    const WindowColors colors = colour_class == class_menu ? kit.menu_colors : kit.dialog_colors;
    return open_popup_with(kit, Rect{top, left, bottom, right}, title, colors);
}

void close_popup(Kit& kit) {
    if (!exists(kit, kit.current) || !kit.windows[static_cast<std::size_t>(kit.current)]->popup) return;
    const int id = kit.current;
    const Window& w = *kit.windows[static_cast<std::size_t>(id)];
    // The cells go back before delete_window, which destroys the window and the saved copy with
    // it.
    restore_cells(kit.machine.video, with_shadow(rect_of(w)), w.beneath);
    delete_window(kit, id);
}

void set_text_attr(Kit& kit, std::uint8_t attr) { current_window(kit).colors.text = attr; }
void set_frame_attr(Kit& kit, std::uint8_t attr) { current_window(kit).colors.border = attr; }

void clear_window(Kit& kit) {
    const Window& w = current_window(kit);
    fill(kit.machine.video, inside_of(w), ' ', w.colors.text);
}

void scroll_window_up(Kit& kit, int lines) {
    const Window& w = current_window(kit);
    const Rect r = inside_of(w);
    quorel::scroll_up(kit.machine.video, lines, r.top, r.left, r.bottom, r.right, w.colors.text);
}

void scroll_window_down(Kit& kit, int lines) {
    const Window& w = current_window(kit);
    const Rect r = inside_of(w);
    quorel::scroll_down(kit.machine.video, lines, r.top, r.left, r.bottom, r.right, w.colors.text);
}

void set_colors(Kit& kit, int target, std::uint8_t text, std::uint8_t highlight, std::uint8_t bright,
                std::uint8_t border) {
    WindowColors* colors = colors_of(kit, target);
    if (!colors) return;
    // Zero means "leave this colour alone", so black on black cannot be set through this call.
    if (text) colors->text = text;
    if (highlight) colors->highlight = highlight;
    if (bright) colors->bright = bright;
    if (border) colors->border = border;
}

} // namespace quorel
