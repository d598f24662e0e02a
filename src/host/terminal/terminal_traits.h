// SPDX-License-Identifier: MIT
// What the environment says about the terminal: whether it takes UTF-8, whether it shows
// colours, and whether it can show the screen at all.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace quorel::host {

using Environment = std::map<std::string, std::string>;

// Whether the character set of the process's locale (LC_ALL, LC_CTYPE, LANG, as the C library
// resolves them) is UTF-8. The program's own locale is left as it was.
bool locale_is_utf8();

// What the terminfo entry of a terminal type says (read through unibilium, searched where
// terminfo lives: TERMINFO, ~/.terminfo, TERMINFO_DIRS, the system's directories).
struct TerminfoEntry {
    int colours = 0;
    bool cursor_addressing = false;
};
// Nothing when there is no such entry.
std::optional<TerminfoEntry> read_terminfo(const std::string& term);

// Monochrome when NO_COLOR is set (to anything but nothing) or the terminal shows no colours.
bool wants_monochrome(const Environment& environment);

// Why the terminal cannot show a full screen, in one line: TERM=dumb, or an entry without
// cursor addressing. Nothing when it can (an unknown type is given the benefit of the doubt).
std::optional<std::string> terminal_cannot_show(const Environment& environment);

} // namespace quorel::host
