// SPDX-License-Identifier: MIT
#include "browser/size_units.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace quorel {

// Turns byte counts into short text and a percentage. It works in integers and keeps no state.
// size_in_columns takes its second attempt from size_in_units and strips the parentheses, so a
// change to that format reaches both.
std::string size_in_units(std::uint64_t bytes) {
    constexpr std::uint64_t mega = 1'048'576;
    const bool in_megabytes = bytes > mega;
    const std::uint64_t whole = in_megabytes ? bytes / mega : bytes >> 10;
    const std::uint64_t rest = in_megabytes ? bytes % mega : bytes & 0x3FF;
    const std::uint64_t tenths = std::min<std::uint64_t>(rest / (in_megabytes ? 100'000 : 100), 9);
    char text[40];
    std::snprintf(text, sizeof text, "(%" PRIu64 ".%" PRIu64 "%c)", whole, tenths, in_megabytes ? 'M' : 'K');
    return text;
}

std::string size_in_columns(std::uint64_t bytes, std::size_t columns) {
    std::string text = std::to_string(bytes);
    if (text.size() <= columns) return text;
    text = size_in_units(bytes);
    text = text.substr(1, text.size() - 2);
    if (text.size() <= columns) return text;
    // Each pass drops a factor of 1,024 until the text fits: 10,000,000,000,000 bytes in six
    // columns goes from 9536743M to 9313G. If even P is too wide, that text is returned.
    std::uint64_t whole = bytes >> 20;
    for (const char unit : {'M', 'G', 'T', 'P'}) {
        text = std::to_string(whole) + unit;
        if (text.size() <= columns) break;
        whole >>= 10;
    }
    return text;
}

std::string grouped_digits(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where the digits left are a multiple of three: before indexes 1 and 4 of
        // 1234567.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

int percent_used(std::uint64_t total_bytes, std::uint64_t free_bytes) {
    if (total_bytes == 0) return 0;
    free_bytes = std::min(free_bytes, total_bytes);
    const unsigned __int128 scaled = static_cast<unsigned __int128>(free_bytes) * 100;
    // The free share is cut to a whole number, so use rounds up: 995 free of 1,000 gives 99, hence
    // 1.
    return 100 - static_cast<int>(scaled / total_bytes);
}

} // namespace quorel
