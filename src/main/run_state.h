// SPDX-License-Identifier: MIT
// What start-up and the main loop keep between passes besides the session.
#pragma once

#include "session/session.h"

#include <string>
#include <vector>

namespace quorel {

struct RunState {
    explicit RunState(Machine& m) : session(m) {}
    Session session;
    std::vector<std::string> args;
    int path_window = 0;
    bool path_window_exists = false;
    int line_refusal = 0; // the detection result start-up refused the line for (-1, -2), else 0
};

} // namespace quorel
