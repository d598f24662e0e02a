// SPDX-License-Identifier: MIT
// The keyboard BIOS (interrupt 16h) and the mouse driver, as one source of key events.
#pragma once

#include <cstdint>

namespace quorel {

// One BIOS key word, or one mouse click when `mouse_button` is not 0.
struct KeyEvent {
    std::uint8_t ascii = 0; // character code; 0 for extended keys (arrows, Alt+letter, F-keys)
    std::uint8_t scan = 0;  // scan code (72 Up, 80 Down, 75 Left, 77 Right, 71 Home, 79 End,
                            // 73 PgUp, 81 PgDn, 78 keypad plus with ascii '+', Alt+letter: the
                            // letter's scan code with ascii 0)
    std::uint8_t mouse_button = 0; // 1 left, 2 right, 4 wheel up, 5 wheel down; then row and
                                   // col give the cell under the pointer
    int row = 0;
    int col = 0;
};

// Scan codes of the keys the program names.
namespace scan {
inline constexpr std::uint8_t up = 72, down = 80, left = 75, right = 77, home = 71, end = 79,
                              page_up = 73, page_down = 81, keypad_plus = 78, enter = 28,
                              escape = 1, backspace = 14, space = 57, tab = 15;
// Scan code of a letter key (for Alt+letter), 0 when `letter` is not A-Z (either case).
std::uint8_t of_letter(char letter);
// The letter of an Alt+letter scan code, or 0.
char letter_of(std::uint8_t scan_code);
} // namespace scan

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // Whether a key (or click) is waiting; does not take it. Presents the screen.
    virtual bool key_ready() = 0;
    // Waits for the next key or click and takes it. Presents the screen first.
    virtual KeyEvent read_key() = 0;
    // Takes the first waiting key whose character is `ascii`, leaving every other key waiting,
    // as DOS looks for Ctrl-C during long work; false when none waits.
    virtual bool take_waiting(std::uint8_t ascii) {
        (void)ascii;
        return false;
    }
    // Mouse reporting on or off (the toolkit's mouse_on / mouse_off).
    virtual void set_mouse(bool on) = 0;
};

} // namespace quorel
