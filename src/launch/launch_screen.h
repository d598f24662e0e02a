// SPDX-License-Identifier: MIT
// The screen shown while a driver starts: who we are, the protocol and the command line.
#pragma once

#include "contract/safe_text.h"
#include "screen/screen.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorel {

inline constexpr std::string_view launch_banner_program = "Quorel File Transfer  Version 5.0";
// Row r+1 when QUOREL_BOARD names no board: no board is made up.
inline constexpr std::string_view launch_banner_no_board = "One file transfer over your modem line";
inline constexpr std::size_t launch_board_width = 80;

// Decodes `text` as UTF-8 into CP437 bytes ('?' for a character the PC cannot show);
// nothing when it is not UTF-8, so a text already in CP437 can keep its bytes.
std::optional<std::string> utf8_to_cp437(std::string_view text);

// Text of a peer, a tool or a driver as the PC shows it: made safe in `encoding`
// (contract/safe_text.h), then, in UTF-8, turned into CP437.
std::string shown_text(std::string_view text, TextEncoding encoding);

// The bulletin board line: QUOREL_BOARD (UTF-8 turned into CP437, else its bytes as they are)
// cut to 80 characters, or the neutral line when it is not set.
std::string launch_board_line(const std::optional<std::string>& board);

// Clears the screen and draws, from `first_row` r: the two banner lines on rows r and r+1,
// "Protocol:" and its name on row r+3, "Command line:" on row r+4 followed by every element
// and one blank, written as console output from column 14 (so it wraps at the right edge);
// leaves the cursor on row r+6, column 0, where the driver's own output begins.
void show_launch_screen(Screen& screen, int first_row, std::string_view protocol_name,
                        const std::vector<std::string>& arguments);

} // namespace quorel
