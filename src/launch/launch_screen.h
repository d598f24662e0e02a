// The screen shown while a driver starts: who we are, the protocol and the command line.
#pragma once

#include "screen/screen.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorel {

inline constexpr std::string_view launch_banner_program = "Quorel File Transfer  Version 5.0";
inline constexpr std::string_view launch_banner_board = "The Harbour Light BBS  (555) 014-2270";

// Clears the screen and draws, from `first_row` r: the two banner lines on rows r and r+1,
// "Protocol:" and its name on row r+3, "Command line:" on row r+4 followed by every element
// and one blank, written as console output from column 14 (so it wraps at the right edge);
// leaves the cursor on row r+6, column 0, where the driver's own output begins.
void show_launch_screen(Screen& screen, int first_row, std::string_view protocol_name,
                        const std::vector<std::string>& arguments);

} // namespace quorel
