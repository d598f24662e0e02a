// SPDX-License-Identifier: MIT
// The banner screen behind the main menu: title bar, bottom bar, and the window with the paths.
#pragma once

#include "main/run_state.h"

#include <optional>

namespace quorel {

inline constexpr int banner_title_attr = video_attr::black_on_grey;
inline constexpr int path_label_attr = video_attr::black_on_grey;
inline constexpr int path_value_attr = video_attr::blue_on_grey;

void draw_banner(RunState& run, bool with_paths);

// The two 80-column bars. The bottom one says what comes next: after Download or Upload it
// names the direction chosen.
std::string banner_title_line();
std::string banner_bottom_line(std::optional<Direction> direction = std::nullopt);
// Row 24 for the direction chosen.
void show_next_step(Kit& kit, Direction direction);

} // namespace quorel
