// SPDX-License-Identifier: MIT
// The main loop: one pass of the banner and the main menu after another, until an end.
#pragma once

#include "main/run_state.h"

namespace quorel {

inline constexpr int menu_shell = 12;
inline constexpr int menu_change_paths = 13;
inline constexpr int menu_exit = 14;

[[noreturn]] void run_main_loop(RunState& run);

// Shell to system: the command interpreter from COMSPEC, else SHELL, else /bin/sh.
void shell_to_system(Session& session);
std::string command_interpreter(Dos& dos);

} // namespace quorel
