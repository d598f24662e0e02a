// SPDX-License-Identifier: MIT
// size_in_units and percent_used for any byte count: the figure is "(W.TK)" or "(W.TM)" with
// one tenths digit; read back as a number it never says more than the bytes hold, nor less by
// a tenth or more.
#include "browser/size_units.h"
#include "fuzz_support.h"

#include <cstring>

using namespace quorel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint64_t bytes = 0, other = 0;
    std::memcpy(&bytes, data, std::min(size, sizeof bytes));
    if (size > sizeof bytes) std::memcpy(&other, data + sizeof bytes, std::min(size - sizeof bytes, sizeof other));
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // The figure read back as a number: "(" digits "." one digit "K)" or "M)".
    const std::string text = size_in_units(bytes);
    fuzz::check(text.size() >= 6 && text.front() == '(' && text.back() == ')', "\"" + text + "\" is not in brackets",
                input);
    const std::size_t point = text.find('.');
    fuzz::check(point != std::string::npos && point > 1 && point + 4 == text.size(),
                "\"" + text + "\" is not digits, a point, one digit and a unit", input);
    std::uint64_t whole = 0;
    for (std::size_t i = 1; i < point; ++i) {
        fuzz::check(text[i] >= '0' && text[i] <= '9', "\"" + text + "\" has a whole part that is not a number", input);
        whole = whole * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    const char tenths_digit = text[point + 1];
    fuzz::check(tenths_digit >= '0' && tenths_digit <= '9', "\"" + text + "\" has no tenths digit", input);
    const std::uint64_t tenths = static_cast<std::uint64_t>(tenths_digit - '0');
    const char unit_letter = text[point + 2];

    // Megabytes above 1,048,576 bytes, kilobytes up to it; a tenth is 100,000 or 100 bytes.
    const bool mega = bytes > 1'048'576;
    fuzz::check(unit_letter == (mega ? 'M' : 'K'), "\"" + text + "\" has the wrong unit", input);
    const std::uint64_t unit = mega ? 1'048'576 : 1024, tenth = mega ? 100'000 : 100;
    // Never more than the bytes hold, and short of them by less than a tenth, except that the
    // tenths stop at 9 (a unit is a little more than ten tenths).
    fuzz::check(whole <= bytes / unit && whole * unit + tenths * tenth <= bytes, "\"" + text + "\" says more than " +
                std::to_string(bytes) + " bytes", input);
    fuzz::check(bytes - (whole * unit + tenths * tenth) < tenth || (tenths == 9 && whole == bytes / unit),
                "\"" + text + "\" says less than " + std::to_string(bytes) + " bytes by a tenth or more", input);

    const int used = percent_used(bytes, other);
    fuzz::check(used >= 0 && used <= 100, "a share in use of " + std::to_string(used) + "%", input);
    if (bytes == 0) fuzz::check(used == 0, "a drive of no size is in use", input);
    if (other >= bytes && bytes != 0) fuzz::check(used == 0, "an all-free drive is in use", input);
    if (other == 0 && bytes != 0) fuzz::check(used == 100, "a full drive is not all in use", input);
    return 0;
}
