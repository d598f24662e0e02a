// SPDX-License-Identifier: MIT
#include "toolkit/kit.h"

#include <algorithm>

namespace quorel {

// Sounds the speaker: a plain beep, or a tone that blocks the caller for its ticks, negative
// counts taken as 0.
void error_beep(Kit& kit) { kit.machine.speaker.beep(); }

void sound(Kit& kit, int hertz, int ticks) {
    kit.machine.speaker.tone(hertz);
    kit.machine.clock.sleep_ms(std::max(0, ticks) * tick_ms);
    kit.machine.speaker.quiet();
}

} // namespace quorel
