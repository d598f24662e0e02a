// SPDX-License-Identifier: MIT
#include "screen/screen.h"

namespace quorel {

int video_mode(Screen& screen) { return screen.machine.video.mode; }

void setup_screen(Screen& screen) {
    const int mode = video_mode(screen);
    if (mode == 7) {
        screen.attr = monochrome_attributes;
    } else if (mode == 2 || mode == 3) {
        screen.attr = colour_attributes;
    } else {
        // Not an 80-column text mode: nothing may be drawn.
        end_program(1);
    }
}

} // namespace quorel
