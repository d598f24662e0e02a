// What the environment says about the terminal: whether it takes UTF-8 and whether it shows
// colours.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace quorel::host {

using Environment = std::map<std::string, std::string>;

// Whether the character type of the locale (LC_ALL, else LC_CTYPE, else LANG) is UTF-8.
bool locale_is_utf8(const Environment& environment);

// The number of colours in the terminfo entry of `term` (searched where terminfo lives);
// nothing when there is no entry.
std::optional<int> terminfo_colours(const std::string& term, const Environment& environment);

// Monochrome when NO_COLOR is set (to anything but nothing) or the terminal shows no colours.
bool wants_monochrome(const Environment& environment);

} // namespace quorel::host
