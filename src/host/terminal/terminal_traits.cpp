// SPDX-License-Identifier: MIT
#include "host/terminal/terminal_traits.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <langinfo.h>
extern "C" { // the header declares C functions without saying so
#include <unibilium.h>
}

namespace quorel::host {
namespace {

// A variable that is unset and one set to nothing both come back as an empty string, so the checks
// below treat them alike.
std::string value_of(const Environment& environment, const char* name) {
    auto it = environment.find(name);
    return it == environment.end() ? std::string() : it->second;
}

} // namespace

bool locale_is_utf8() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    // Copied because the next setlocale call may overwrite the string that the returned pointer
    // refers to.
    const std::string saved = current ? current : "C";
    bool utf8 = false;
    // When the environment names a locale the system does not have, setlocale fails and the answer
    // stays false.
    if (std::setlocale(LC_CTYPE, "")) utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    std::setlocale(LC_CTYPE, saved.c_str());
    return utf8;
}

std::optional<TerminfoEntry> read_terminfo(const std::string& term) {
    // A name with a slash would reach outside the terminfo directories.
    if (term.empty() || term.find('/') != std::string::npos) return std::nullopt;
    unibi_term* entry = unibi_from_term(term.c_str());
    if (!entry) return std::nullopt;
    TerminfoEntry traits;
    // unibilium gives a negative number for a capability the entry lacks; the clamp turns that
    // into 0 colours.
    traits.colours = std::max(unibi_get_num(entry, unibi_max_colors), 0);
    traits.cursor_addressing = unibi_get_str(entry, unibi_cursor_address) != nullptr;
    unibi_destroy(entry);
    return traits;
}

bool wants_monochrome(const Environment& environment) {
    if (!value_of(environment, "NO_COLOR").empty()) return true;
    const std::string term = value_of(environment, "TERM");
    if (term.empty() || term == "dumb") return true;
    const auto entry = read_terminfo(term);
    // With no entry the colour count is unknown and colour is kept. An entry with 8 colours keeps
    // colour too; one with 0 or 2 gives monochrome.
    return entry && entry->colours < 8;
}

std::optional<std::string> terminal_cannot_show(const Environment& environment) {
    const std::string term = value_of(environment, "TERM");
    const char* needs = "; Quorel needs a terminal that can, such as xterm or linux";
    if (term == "dumb") return "quorel: the terminal (TERM=dumb) cannot move its cursor" + std::string(needs);
    // An empty TERM finds no entry, so it is not refused here.
    const auto entry = read_terminfo(term);
    if (entry && !entry->cursor_addressing)
        return "quorel: the terminal type " + term + " has no cursor addressing" + std::string(needs);
    return std::nullopt;
}

} // namespace quorel::host
