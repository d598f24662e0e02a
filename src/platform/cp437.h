// SPDX-License-Identifier: MIT
// Code page 437, the PC's character set, and its Unicode forms.
#pragma once

#include <cstdint>
#include <string>

namespace quorel {

// The Unicode character the PC shows for a CP437 byte (0 shows as a blank).
char32_t cp437_to_unicode(std::uint8_t byte);
// The byte whose glyph is `character`, or -1.
int unicode_to_cp437(char32_t character);
// Appends the UTF-8 form of a Unicode character.
void append_utf8(std::string& out, char32_t code);

} // namespace quorel
