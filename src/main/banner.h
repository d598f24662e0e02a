// The banner screen behind the main menu: title bar, bottom bar, and the window with the paths.
#pragma once

#include "main/run_state.h"

namespace quorel {

inline constexpr int banner_title_attr = 112;
inline constexpr int path_label_attr = 112;
inline constexpr int path_value_attr = 113;

void draw_banner(RunState& run, bool with_paths);

// The two 80-column bars. The bottom one says what comes next: after Download or Upload
// (`direction` 10 or 11) it names the direction chosen.
std::string banner_title_line();
std::string banner_bottom_line(int direction = 0);
// Row 24 for the direction chosen.
void show_next_step(Kit& kit, int direction);

} // namespace quorel
