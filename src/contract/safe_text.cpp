// SPDX-License-Identifier: MIT
#include "contract/safe_text.h"

#include <cstdint>

namespace quorel {
namespace {

// Walks text one character at a time and tells controls and malformed bytes from the rest.
// Filtering and checking share the same step, leading_character, which takes a single byte or
// decodes UTF-8 as the encoding asks, so both judge a text alike. Cutting to a length looks only
// at continuation bytes.
bool is_control(std::uint32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 character at the start of `text` and its code point, or
// 0 when the first byte does not begin one (overlong forms, surrogates and code points past
// 10FFFFh are not characters).
std::size_t utf8_character(std::string_view text, std::uint32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(0);
    std::size_t length;
    std::uint32_t least;
    if (first < 0x80) {
        code = first;
        return 1;
    } else if ((first & 0xE0) == 0xC0) {
        // Here least is the smallest code point that needs this length: C0 80 decodes to 0, below
        // 80h, and is refused at the end as overlong.
        length = 2, least = 0x80, code = first & 0x1F;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3, least = 0x800, code = first & 0x0F;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4, least = 0x10000, code = first & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if (!is_continuation(byte(i))) return 0;
        // Each further byte adds six bits: E2 82 AC goes from 2 to 82h to 20ACh.
        code = code << 6 | (byte(i) & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// "en_US.UTF-8", "C.utf8": the codeset after the dot, in any case, with or without the dash.
bool names_utf8(std::string_view value) {
    std::string lower;
    for (char c : value) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

} // namespace

TextEncoding locale_text_encoding(const char* lc_all, const char* lc_ctype, const char* lang) {
    // A set variable decides even when it names no UTF-8: LC_ALL=C wins over LANG=en_US.UTF-8.
    for (const char* value : {lc_all, lc_ctype, lang})
        if (value && *value) return names_utf8(value) ? TextEncoding::utf8 : TextEncoding::single_byte;
    return TextEncoding::single_byte;
}

LeadingCharacter leading_character(std::string_view text, TextEncoding encoding) {
    std::uint32_t code = static_cast<unsigned char>(text[0]);
    std::size_t length = 1;
    // Length 0 becomes 1 so that the callers' loops move on. In UTF-8, C2 85 is one unsafe
    // character, code 85h; as single bytes, C2 is safe and 85 is not.
    if (encoding == TextEncoding::utf8 && (length = utf8_character(text, code)) == 0) return {1, false};
    return {length, !is_control(code)};
}

std::string safe_text(std::string_view text, TextEncoding encoding, char replacement) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const LeadingCharacter c = leading_character(text.substr(i), encoding);
        if (c.safe)
            out.append(text.substr(i, c.length));
        else if (replacement != '\0')
            out += replacement;
        i += c.length;
    }
    return out;
}

bool is_safe_text(std::string_view text, TextEncoding encoding) {
    for (std::size_t i = 0; i < text.size();) {
        const LeadingCharacter c = leading_character(text.substr(i), encoding);
        if (!c.safe) return false;
        i += c.length;
    }
    return true;
}

std::string cut_to_bytes(std::string_view text, std::size_t most) {
    if (text.size() <= most) return std::string(text);
    // The byte at end is the first one left out; while it is a continuation byte the cut moves
    // back. For 61 C3 A9 and most 2, end goes from 2 to 1, leaving 61.
    std::size_t end = most;
    while (end > 0 && is_continuation(static_cast<unsigned char>(text[end]))) --end;
    return std::string(text.substr(0, end));
}

} // namespace quorel
