// SPDX-License-Identifier: MIT
// Start-up: the screen and kit, the banner, quorel.cfg, the line, the mode, the protocol list.
#pragma once

#include "main/run_state.h"

namespace quorel {

inline constexpr int exit_no_carrier = -1;
inline constexpr int exit_unknown_speed = -2;
inline constexpr int exit_no_letters = -4;
inline constexpr int exit_no_upload_path = -5;
inline constexpr int exit_no_download_path = -6;

enum class StartMode { carrier_required, local, unchecked };

StartMode start_mode(const std::vector<std::string>& args);

void start_up(RunState& run);

} // namespace quorel
