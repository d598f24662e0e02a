// Start-up, the main menu and the ends of the program.
#pragma once

#include "platform/machine.h"

#include <string>
#include <vector>

namespace quorel {

// Runs Quorel on `machine` with the command-line arguments after the program name; returns
// the exit status (0 to 255) after the common end steps.
int run_program(Machine& machine, const std::vector<std::string>& args);

} // namespace quorel
