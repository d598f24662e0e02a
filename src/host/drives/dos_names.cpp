// SPDX-License-Identifier: MIT
#include "host/drives/dos_names.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace quorel {

bool is_dos_name_char(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_dos_name(std::string_view name) {
    auto dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3)
        return false;
    if (dot != std::string_view::npos && ext.empty())
        return false; // "NAME." is not a name a directory can hold
    for (unsigned char c : base)
        if (!is_dos_name_char(c))
            return false;
    for (unsigned char c : ext)
        if (!is_dos_name_char(c))
            return false;
    return true;
}

bool is_creatable_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || std::string_view("*?\"<>|:").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    return true;
}

static char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string dos_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = upper(c);
    return out;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i]))
            return false;
    return true;
}

// The characters of an alias part: DOS characters upper-cased, blanks and dots dropped, any
// other character (a whole UTF-8 sequence counting as one) as "_".
static std::string alias_part(std::string_view text, std::size_t limit) {
    std::string out;
    bool in_sequence = false;
    for (unsigned char c : text) {
        if (out.size() >= limit)
            break;
        if (c >= 0x80) {
            bool continuation = c < 0xC0;
            if (!(continuation && in_sequence))
                out += '_';
            in_sequence = true;
            continue;
        }
        in_sequence = false;
        if (c == ' ' || c == '.')
            continue;
        out += is_dos_name_char(c) ? upper(static_cast<char>(c)) : '_';
    }
    return out;
}

namespace {
void put_upper(ShortName& out, std::string_view name) {
    const std::size_t n = std::min(name.size(), sizeof out.text - 1);
    for (std::size_t k = 0; k < n; ++k)
        out.text[k] = upper(name[k]);
    out.text[n] = '\0';
}

// Shows each valid 8.3 name upper-cased and marks the rest for an alias; names equal but for
// case all take aliases. Tells whether any name needs one; `kept` is left holding the names
// shown as they are, in the byte order of their shown names.
bool show_valid_names(const std::vector<std::string_view>& host_names, std::vector<ShortName>& shown,
                      std::vector<bool>& needs_alias, std::vector<std::uint32_t>& kept) {
    const std::size_t n = host_names.size();
    std::vector<std::uint32_t>& valid = kept;
    valid.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (is_dos_name(host_names[i])) {
            put_upper(shown[i], host_names[i]);
            needs_alias[i] = false;
            valid.push_back(static_cast<std::uint32_t>(i));
        }
    }
    std::sort(valid.begin(), valid.end(),
              [&](std::uint32_t a, std::uint32_t b) { return shown[a].view() < shown[b].view(); });
    bool any_alias = valid.size() < n;
    for (std::size_t at = 0; at < valid.size();) {
        std::size_t end = at + 1;
        while (end < valid.size() && shown[valid[end]].view() == shown[valid[at]].view())
            ++end;
        if (end - at > 1) {
            any_alias = true;
            for (std::size_t k = at; k < end; ++k)
                needs_alias[valid[k]] = true;
        }
        at = end;
    }
    std::erase_if(valid, [&](std::uint32_t i) { return needs_alias[i]; });
    return any_alias;
}

// The names no alias may take, without a string of their own: the names shown as they are
// (found through `kept`), every host name (sorted, as given), since a lookup takes the host
// name first ("AB~1" shown for "AB" would open the file "AB~1"), and the aliases given so far
// (held where they are shown, which never moves).
struct NamesTaken {
    const std::vector<std::string_view>& host_names;
    const std::vector<ShortName>& shown;
    const std::vector<std::uint32_t>& kept;
    std::unordered_set<std::string_view> given;

    bool holds(std::string_view name) const {
        if (std::binary_search(host_names.begin(), host_names.end(), name))
            return true;
        const auto at = std::lower_bound(kept.begin(), kept.end(), name,
                                         [&](std::uint32_t k, std::string_view n) { return shown[k].view() < n; });
        return (at != kept.end() && shown[*at].view() == name) || given.count(name) > 0;
    }
};

// The alias's base (at most eight characters, "_" when nothing is left) and its ".EXT" (or
// nothing) from a host name, leading dots dropped.
std::pair<std::string, std::string> alias_base_and_suffix(std::string_view name) {
    std::size_t start = name.find_first_not_of('.');
    std::string_view rest = start == std::string_view::npos ? std::string_view{} : name.substr(start);
    std::size_t dot = rest.rfind('.');
    std::string base = alias_part(rest.substr(0, dot), 8);
    std::string ext = dot == std::string_view::npos ? std::string{} : alias_part(rest.substr(dot + 1), 3);
    if (base.empty())
        base.push_back('_');
    return {base, ext.empty() ? std::string{} : '.' + ext};
}

// Counted per alias prefix, number length and extension: NAME~1 to NAME~9 on six characters,
// then NAM~10 to NAM~99 on five, and so on. One counter per prefix actually used means names
// that share a shortened prefix never probe past each other's numbers, so a directory of many
// similar long names stays linear.
using AliasCounters = std::unordered_map<std::string, std::uint64_t>;

// Writes the next free alias into `out` and takes it.
void next_alias(const std::string& base, const std::string& suffix, NamesTaken& taken, AliasCounters& next_number,
                ShortName& out) {
    std::uint64_t first = 1, last = 9;
    for (std::size_t length = 1;; ++length, first = last + 1, last = last * 10 + 9) {
        const std::string prefix = base.substr(0, length >= 7 ? 0 : 7 - length) + '~';
        std::uint64_t& n = next_number.try_emplace(prefix + std::to_string(length) + suffix, first).first->second;
        for (; n <= last; ++n) {
            char alias[48];
            const int size = std::snprintf(alias, sizeof alias, "%s%llu%s", prefix.c_str(),
                                           static_cast<unsigned long long>(n), suffix.c_str());
            const std::string_view candidate(alias, std::min(static_cast<std::size_t>(size), sizeof out.text - 1));
            if (!taken.holds(candidate)) {
                std::memcpy(out.text, candidate.data(), candidate.size());
                out.text[candidate.size()] = '\0';
                taken.given.insert(out.view());
                ++n;
                return;
            }
        }
    }
}
} // namespace

std::vector<ShortName> dos_names_for(const std::vector<std::string_view>& host_names) {
    const std::size_t n = host_names.size();
    std::vector<ShortName> shown(n);
    std::vector<bool> needs_alias(n, true);
    std::vector<std::uint32_t> kept;
    if (!show_valid_names(host_names, shown, needs_alias, kept))
        return shown;
    for (std::size_t i = 0; i < n; ++i)
        if (needs_alias[i])
            shown[i].text[0] = '\0';
    NamesTaken taken{host_names, shown, kept, {}};
    // Aliases are given in host-name byte order.
    AliasCounters next_number;
    for (std::size_t i = 0; i < n; ++i) {
        if (!needs_alias[i])
            continue;
        const auto [base, suffix] = alias_base_and_suffix(host_names[i]);
        next_alias(base, suffix, taken, next_number, shown[i]);
    }
    return shown;
}

bool has_wildcards(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

// The eleven characters of a name or pattern as DOS compares them: eight of name, three of
// extension, blank-padded, * expanded to ? up to the end of its field.
static std::string fcb_form(std::string_view text) {
    std::string out(11, ' ');
    std::string_view base = text, ext;
    if (text != "." && text != "..") {
        auto dot = text.find('.');
        if (dot != std::string_view::npos) {
            base = text.substr(0, dot);
            ext = text.substr(dot + 1);
        }
    }
    auto fill = [&out](std::string_view part, std::size_t at, std::size_t width) {
        for (std::size_t i = 0; i < part.size() && i < width; ++i) {
            if (part[i] == '*') {
                for (std::size_t j = i; j < width; ++j)
                    out[at + j] = '?';
                return;
            }
            out[at + i] = upper(part[i]);
        }
    };
    fill(base, 0, 8);
    fill(ext, 8, 3);
    return out;
}

bool matches_dos_pattern(std::string_view pattern, std::string_view dos_name) {
    std::string p = fcb_form(pattern);
    std::string n = fcb_form(dos_name);
    for (std::size_t i = 0; i < 11; ++i)
        if (p[i] != '?' && p[i] != n[i])
            return false;
    return true;
}

bool matches_every_name(std::string_view pattern) { return fcb_form(pattern) == std::string(11, '?'); }

} // namespace quorel
