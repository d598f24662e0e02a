// SPDX-License-Identifier: MIT
#include "browser/browser_screen.h"

namespace quorel {

std::optional<LineStep> clicked_line(Kit& kit, const KeyInput& in, int lines, bool framed, int row,
                                     std::size_t position, std::size_t count) {
    const Window& window = current_window(kit);
    const int at = in.row - window.top;
    const bool beside = framed ? in.col <= window.left || in.col >= window.right
                               : in.col < window.left || in.col > window.right;
    if (beside || at < 1 || at > lines) return std::nullopt;
    const bool down = at > row;
    const std::size_t distance = static_cast<std::size_t>(down ? at - row : row - at);
    // The lines above the highlight always hold entries; those below only up to the last one.
    if (down && position + distance >= count) return std::nullopt;
    return LineStep{down, distance};
}

} // namespace quorel
