// SPDX-License-Identifier: MIT
// Start-up, the main menu and the ends of the program.
#pragma once

#include "platform/machine.h"

#include <string>
#include <vector>

namespace quorel {

// Runs Quorel on `machine` with the command-line arguments after the program name; returns
// the exit status (0 to 255) after the common end steps.
// When start-up refused the line, `line_refusal` (if given) receives the detection result it
// refused it for (-1 no carrier, -2 unknown speed), so the host can say why; else 0.
int run_program(Machine& machine, const std::vector<std::string>& args, int* line_refusal = nullptr);

} // namespace quorel
