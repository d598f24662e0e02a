// SPDX-License-Identifier: MIT
// Presents the video buffer on a terminal: the 80 x 25 screen in the terminal's top-left
// corner, only the cells that changed since the last present, only the colours that change.
#pragma once

#include "host/terminal/cell_style.h"
#include "platform/video.h"

#include <array>
#include <optional>
#include <string>

namespace quorel::host {

struct RenderOptions {
    bool utf8 = true;        // CP437 as Unicode; otherwise the ASCII stand-ins
    bool monochrome = false; // video mode 7: attributes as plain, bright, underline, reverse
};

// What the terminal shows, as far as the renderer knows.
struct ShownScreen {
    std::array<Cell, screen_rows * screen_cols> cells{};
    bool valid = false; // false: the next present sends the whole screen
    std::optional<CellStyle> style;      // the terminal's current SGR look; nothing: unknown
    int cursor_row = -1, cursor_col = -1; // where the terminal's cursor stands; -1 unknown
    std::optional<bool> cursor_visible;
};

// The bytes that bring the terminal from `shown` to `video`; updates `shown`.
std::string render_changes(ShownScreen& shown, const Video& video, const RenderOptions& options);

// How many rows from the top hold everything the screen shows: the last row with a character
// other than a blank, plus one; 0 for a blank screen, whatever its colours.
int rows_in_use(const Video& video);

// After a child program, a resize or anything else that may have touched the terminal: the next
// present repaints everything.
void forget_shown(ShownScreen& shown);

} // namespace quorel::host
