/*
 * Turns raw keyboard and mouse events into single key codes and holds small services for the
 * windows, cursor, speaker and Ctrl-C. Both get_key and get_input go through read_input, which
 * keeps reading until an event counts. init_screen makes window 0 the current one.
 */
#include "toolkit/kit_detail.h"

#include <algorithm>

namespace quorel {

int key::alt(char letter) { return -static_cast<int>(scan::of_letter(letter)); }

namespace kit_detail {

// Characters come back positive and other keys as their negated scan code: Del, scan code 83
// without a character, gives -83.
int key_value(const Kit& kit, const KeyEvent& event) {
    // Tested first, since the grey plus also carries '+' and would otherwise pass as the plain
    // character.
    if (kit.keypad_grey_keys && event.scan == scan::keypad_plus && event.ascii == '+') return key::keypad_plus;
    // E0h with a scan code is a grey key of an enhanced keyboard, not the character α.
    if (event.ascii != 0 && !(event.ascii == 0xE0 && event.scan != 0)) return event.ascii;
    return -static_cast<int>(event.scan);
}

Input read_input(Kit& kit) {
    for (;;) {
        const KeyEvent event = kit.machine.keyboard.read_key();
        if (event.mouse_button == 0) return Input{key_value(kit, event)};
        if (!kit.mouse) continue; // a click while the mouse is off is not the user's intent
        // Carries a key code too, so a caller of get_key sees the click as that key.
        if (event.mouse_button == 1) return Input{kit.left_click_key, true, event.row, event.col};
        if (event.mouse_button == 2) return Input{key::escape};
        if (event.mouse_button == 4) return Input{key::up}; // the wheel moves by lines
        if (event.mouse_button == 5) return Input{key::down};
    }
}

} // namespace kit_detail

void init_screen(Kit& kit) {
    // The old windows are dropped without being closed, so nothing beneath them is redrawn.
    for (auto& w : kit.windows) w.reset();
    Window whole;
    whole.top = 0;
    whole.left = 0;
    whole.bottom = screen_rows - 1;
    whole.right = screen_cols - 1;
    // Window 0 starts at the screen's corner, so its relative cursor equals the screen position.
    whole.cursor_row = kit.machine.video.cursor_row;
    whole.cursor_col = kit.machine.video.cursor_col;
    kit.windows[0] = whole;
    kit.current = 0;
}

void mouse_on(Kit& kit) {
    kit.mouse = true;
    // Stays set after mouse_off.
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
    w.cursor_row = row;
    w.cursor_col = col;
    Video& video = kit.machine.video;
    video.cursor_row = std::clamp(w.top + row, 0, screen_rows - 1);
    video.cursor_col = std::clamp(w.left + col, 0, screen_cols - 1);
}

int get_key(Kit& kit) { return kit_detail::read_input(kit).key; }

KeyInput get_input(Kit& kit) { return kit_detail::read_input(kit); }

void error_beep(Kit& kit) { kit.machine.speaker.beep(); }

void sound(Kit& kit, int hertz, int ticks) {
    kit.machine.speaker.tone(hertz);
    // Blocks for the whole tone; a negative length counts as zero.
    kit.machine.clock.sleep_ms(std::max(0, ticks) * tick_ms);
    kit.machine.speaker.quiet();
}

void trap_break(Kit& kit, volatile int* latch) { kit.machine.display.trap_break(latch); }

} // namespace quorel
