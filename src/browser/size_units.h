// SPDX-License-Identifier: MIT
// Byte counts as the statistics show them: a short K or M figure, and the share of a drive
// in use.
#pragma once

#include <cstdint>
#include <string>

namespace quorel {

// "(1.1K)" up to 1,048,576 bytes, "(3.5M)" above. The tenths digit counts steps of 100 bytes
// (K) or 100,000 bytes (M) and stops at 9, so it is never two digits.
std::string size_in_units(std::uint64_t bytes);

// A size in at most `columns` characters: the bytes while their digits fit, else the K or M
// figure above without its parentheses ("95.3M"), else whole megabytes ("9536743M"), and past
// those whole gigabytes, terabytes and petabytes (six characters at most: "16383P").
std::string size_in_columns(std::uint64_t bytes, std::size_t columns);

// `value` in decimal digits with a comma between each group of three ("1,234,567").
std::string grouped_digits(std::uint64_t value);

// 100 minus the whole percentage free, computed without overflow; 0 for a drive of no size.
int percent_used(std::uint64_t total_bytes, std::uint64_t free_bytes);

} // namespace quorel
