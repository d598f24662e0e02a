// SPDX-License-Identifier: MIT
// How a PC text attribute looks on a terminal, and the SGR sequence that switches from one look
// to another.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorel::host {

struct CellStyle {
    int foreground = 0; // SGR colour, 30-37 or bright 90-97; 0 leaves the terminal's own
    int background = 0; // SGR colour 40-47; 0 leaves the terminal's own
    bool bold = false;
    bool underline = false;
    bool blink = false;
    bool reverse = false;
    bool hidden = false; // the character is not shown (the monochrome non-display attributes)
    bool operator==(const CellStyle&) const = default;
};

// Colour: the 16 PC colours, bit 7 blinking. Monochrome: the MDA reading of the attribute
// (07h normal, 0Fh bright, 70h reverse, 01h underline, 00h/08h/80h/88h not shown).
CellStyle style_of(std::uint8_t attr, bool monochrome);

// Appends the SGR sequence that takes the terminal from `from` (nothing: unknown) to `to`,
// naming only what changes; nothing when they are the same.
void append_style_change(std::string& out, const std::optional<CellStyle>& from, const CellStyle& to);

} // namespace quorel::host
