// SPDX-License-Identifier: MIT
#include "toolkit/kit_detail.h"

namespace quorel {

int key::alt(char letter) { return -static_cast<int>(scan::of_letter(letter)); }

namespace kit_detail {
namespace {

// Sent with the scan code of a grey key on an enhanced keyboard, where it is not the character α.
constexpr int grey_key_ascii = 0xE0;

} // namespace

int key_value(const Kit& kit, const KeyEvent& event) {
    if (kit.keypad_grey_keys && event.scan == scan::keypad_plus && event.ascii == '+') return key::keypad_plus;
    if (event.ascii != 0 && !(event.ascii == grey_key_ascii && event.scan != 0)) return event.ascii;
    return -static_cast<int>(event.scan);
}

Input read_input(Kit& kit) {
    for (;;) {
        const KeyEvent event = kit.machine.keyboard.read_key();
        if (event.mouse_button == 0) return Input{key_value(kit, event)};
        if (!kit.mouse) continue; // a click while the mouse is off is not the user's intent
        if (event.mouse_button == 1) return Input{kit.left_click_key, true, event.row, event.col};
        if (event.mouse_button == 2) return Input{key::escape};
        if (event.mouse_button == 4) return Input{key::up}; // the wheel moves by lines
        if (event.mouse_button == 5) return Input{key::down};
    }
}

} // namespace kit_detail

int get_key(Kit& kit) { return kit_detail::read_input(kit).key; }

KeyInput get_input(Kit& kit) { return kit_detail::read_input(kit); }

// Ctrl-C then stores 1 into the latch rather than ending the program.
void trap_break(Kit& kit, volatile int* latch) { kit.machine.display.trap_break(latch); }

} // namespace quorel
