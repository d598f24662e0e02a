// SPDX-License-Identifier: MIT
// Local mode: the speed and the port asked for instead of detected, both paths the current
// directory.
#pragma once

#include "session/session.h"

namespace quorel {

// Asks for the speed and the port. Escape in either menu ends the program with 0 (screen
// cleared), so no driver is ever handed a speed or port that was never chosen.
void ask_local_line(Session& session);

} // namespace quorel
