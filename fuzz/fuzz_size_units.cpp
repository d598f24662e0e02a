// SPDX-License-Identifier: MIT
// size_in_units and percent_used for any byte count: the figure is "(W.TK)" or "(W.TM)" with
// one tenths digit, and W.T never says more than the bytes hold.
#include "browser/size_units.h"
#include "fuzz_support.h"

#include <cstring>

using namespace quorel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint64_t bytes = 0, other = 0;
    std::memcpy(&bytes, data, std::min(size, sizeof bytes));
    if (size > sizeof bytes) std::memcpy(&other, data + sizeof bytes, std::min(size - sizeof bytes, sizeof other));
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const std::string text = size_in_units(bytes);
    const bool mega = bytes > 1'048'576;
    const std::uint64_t unit = mega ? 1'048'576 : 1024;
    const std::string expected_whole = std::to_string(bytes / unit);
    const std::string expected_start = "(" + expected_whole + ".";
    fuzz::check(text.size() == expected_start.size() + 3, "\"" + text + "\" is not one digit and a unit long", input);
    fuzz::check(text.compare(0, expected_start.size(), expected_start) == 0, "\"" + text + "\" has the wrong whole part",
                input);
    const char tenths = text[expected_start.size()];
    fuzz::check(tenths >= '0' && tenths <= '9', "\"" + text + "\" has no tenths digit", input);
    fuzz::check(text.substr(text.size() - 2) == (mega ? "M)" : "K)"), "\"" + text + "\" has the wrong unit", input);
    const std::uint64_t step = mega ? 100'000 : 100;
    const std::uint64_t rest = bytes % unit;
    fuzz::check(static_cast<std::uint64_t>(tenths - '0') == std::min<std::uint64_t>(rest / step, 9),
                "\"" + text + "\" has the wrong tenths digit", input);

    const int used = percent_used(bytes, other);
    fuzz::check(used >= 0 && used <= 100, "a share in use of " + std::to_string(used) + "%", input);
    if (bytes == 0) fuzz::check(used == 0, "a drive of no size is in use", input);
    if (other >= bytes && bytes != 0) fuzz::check(used == 0, "an all-free drive is in use", input);
    if (other == 0 && bytes != 0) fuzz::check(used == 100, "a full drive is not all in use", input);
    return 0;
}
