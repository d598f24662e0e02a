// SPDX-License-Identifier: MIT
#include "toolkit/kit.h"

#include <algorithm>

namespace quorel {

// Switches the mouse and the text cursor on or off and places the cursor relative to the current
// window.
void mouse_on(Kit& kit) {
    kit.mouse = true;
    kit.mouse_ever_on = true;
    kit.machine.keyboard.set_mouse(true);
}

void mouse_off(Kit& kit) {
    if (!kit.mouse) return;
    kit.mouse = false;
    kit.machine.keyboard.set_mouse(false);
}

void show_cursor(Kit& kit) { kit.machine.video.cursor_visible = true; }
void hide_cursor(Kit& kit) { kit.machine.video.cursor_visible = false; }

void move_cursor(Kit& kit, int row, int col) {
    Window& w = current_window(kit);
    // The window keeps the position as asked; only the screen cursor is clamped, so the two can
    // differ at the edges.
    w.cursor_row = row;
    w.cursor_col = col;
    Video& video = kit.machine.video;
    video.cursor_row = std::clamp(w.top + row, 0, screen_rows - 1);
    video.cursor_col = std::clamp(w.left + col, 0, screen_cols - 1);
}

} // namespace quorel
