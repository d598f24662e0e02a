// SPDX-License-Identifier: MIT
// Text from the far end of the line made harmless wherever it is shown or stored: no C0
// control, no C1 control and no DEL is left, so no escape sequence of remote origin reaches a
// terminal, a log line or a note.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorel {

// How the bytes of a text stand for characters: UTF-8, or one byte a character (a locale
// other than UTF-8, where the bytes 80h to 9Fh are the C1 controls themselves).
enum class TextEncoding { utf8, single_byte };

// The encoding of the locale the variables name (the first of them set and non-empty decides).
TextEncoding locale_text_encoding(const char* lc_all, const char* lc_ctype, const char* lang);

// The character at the start of a non-empty `text`: its length in bytes, and whether it is a
// whole character that is no control. In UTF-8 a byte that does not begin a well-formed
// character is a character of one byte that is not safe.
struct LeadingCharacter {
    std::size_t length;
    bool safe;
};
LeadingCharacter leading_character(std::string_view text, TextEncoding encoding);

// `text` with each control character, and in UTF-8 each byte that is not part of a well-formed
// character, replaced by `replacement` (removed when it is '\0'). The work is done on decoded
// characters, so what is left holds only whole characters of `text` and no removal can join
// bytes into a new control.
std::string safe_text(std::string_view text, TextEncoding encoding, char replacement = '?');

// Whether `text` holds no control character (and, in UTF-8, only well-formed characters).
bool is_safe_text(std::string_view text, TextEncoding encoding);

// At most `most` bytes of `text`, never cut inside a UTF-8 character.
std::string cut_to_bytes(std::string_view text, std::size_t most);

} // namespace quorel
