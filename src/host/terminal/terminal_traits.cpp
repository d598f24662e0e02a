#include "host/terminal/terminal_traits.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace quorel::host {
namespace {

std::string value_of(const Environment& environment, const char* name) {
    auto it = environment.find(name);
    return it == environment.end() ? std::string() : it->second;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::vector<std::string> terminfo_dirs(const Environment& environment) {
    std::vector<std::string> dirs;
    if (auto own = value_of(environment, "TERMINFO"); !own.empty()) dirs.push_back(own);
    if (auto home = value_of(environment, "HOME"); !home.empty()) dirs.push_back(home + "/.terminfo");
    std::string list = value_of(environment, "TERMINFO_DIRS");
    for (std::size_t start = 0; start < list.size();) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        if (end > start) dirs.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo"})
        dirs.emplace_back(dir);
    return dirs;
}

std::optional<std::vector<unsigned char>> read_entry(const std::string& term, const Environment& environment) {
    static const char hex[] = "0123456789abcdef";
    const unsigned char first = static_cast<unsigned char>(term[0]);
    const std::string letter(1, term[0]);
    const std::string hex_name{hex[first >> 4], hex[first & 15]};
    for (const std::string& dir : terminfo_dirs(environment)) {
        for (const std::string& sub : {letter, hex_name}) {
            std::ifstream file(dir + "/" + sub + "/" + term, std::ios::binary);
            if (!file) continue;
            return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), {});
        }
    }
    return std::nullopt;
}

int le16(const std::vector<unsigned char>& data, std::size_t at) {
    return static_cast<std::int16_t>(data[at] | (data[at + 1] << 8));
}

} // namespace

bool locale_is_utf8(const Environment& environment) {
    std::string locale = value_of(environment, "LC_ALL");
    if (locale.empty()) locale = value_of(environment, "LC_CTYPE");
    if (locale.empty()) locale = value_of(environment, "LANG");
    locale = lower(locale);
    return locale.find("utf-8") != std::string::npos || locale.find("utf8") != std::string::npos;
}

std::optional<int> terminfo_colours(const std::string& term, const Environment& environment) {
    if (term.empty() || term.find('/') != std::string::npos) return std::nullopt;
    const auto entry = read_entry(term, environment);
    if (!entry || entry->size() < 12) return std::nullopt;
    const auto& data = *entry;
    const int magic = le16(data, 0);
    const int number_size = magic == 01036 ? 4 : magic == 0432 ? 2 : 0;
    if (number_size == 0) return std::nullopt;
    const int names = le16(data, 2), booleans = le16(data, 4), numbers = le16(data, 6);
    if (names < 0 || booleans < 0 || numbers < 0) return std::nullopt;
    constexpr int colours_index = 13; // "colors" among the numeric capabilities
    if (numbers <= colours_index) return 0;
    std::size_t at = 12 + static_cast<std::size_t>(names) + static_cast<std::size_t>(booleans);
    if (at % 2) ++at; // numbers start on an even byte
    at += static_cast<std::size_t>(colours_index * number_size);
    if (at + static_cast<std::size_t>(number_size) > data.size()) return std::nullopt;
    long value = le16(data, at);
    if (number_size == 4) value = static_cast<std::int32_t>(data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) |
                                                           (static_cast<std::uint32_t>(data[at + 3]) << 24));
    return value < 0 ? 0 : static_cast<int>(std::min<long>(value, 1 << 24));
}

bool wants_monochrome(const Environment& environment) {
    if (!value_of(environment, "NO_COLOR").empty()) return true;
    const std::string term = value_of(environment, "TERM");
    if (term.empty() || term == "dumb") return true;
    const auto colours = terminfo_colours(term, environment);
    return colours && *colours < 8;
}

} // namespace quorel::host
