// SPDX-License-Identifier: MIT
#include "host/drives/dos_names.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quorel {

namespace {
// Which bytes DOS accepts in a name, looked up once per byte on every name of every listing.
constexpr std::array<bool, 256> dos_name_chars = [] {
    std::array<bool, 256> table{};
    for (int c = 'A'; c <= 'Z'; ++c)
        table[static_cast<std::size_t>(c)] = table[static_cast<std::size_t>(c - 'A' + 'a')] = true;
    for (int c = '0'; c <= '9'; ++c)
        table[static_cast<std::size_t>(c)] = true;
    for (char c : std::string_view("!#$%&'()-@^_`{}~"))
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();
} // namespace

bool is_dos_name_char(unsigned char c) { return dos_name_chars[c]; }

bool is_dos_name(std::string_view name) {
    // Dots are not name characters, so the run of name characters ends at the first dot.
    const std::size_t size = name.size();
    std::size_t base = 0;
    while (base < size && base <= 8 && dos_name_chars[static_cast<unsigned char>(name[base])])
        ++base;
    if (base == 0 || base > 8)
        return false;
    if (base == size)
        return true;
    if (name[base] != '.')
        return false;
    const std::size_t ext = size - base - 1;
    if (ext == 0 || ext > 3)
        return false; // "NAME." is not a name a directory can hold
    for (std::size_t k = base + 1; k < size; ++k)
        if (!dos_name_chars[static_cast<unsigned char>(name[k])])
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

static constexpr char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string dos_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = upper(c);
    return out;
}

void put_dos_upper(ShortName& out, std::string_view name) {
    const std::size_t n = std::min(name.size(), sizeof out.text - 1);
    for (std::size_t k = 0; k < n; ++k)
        out.text[k] = upper(name[k]);
    out.text[n] = '\0';
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i]))
            return false;
    return true;
}

namespace {
// What an ASCII byte becomes in an alias: DOS characters upper-cased, blanks and dots dropped
// (0), any other character "_".
constexpr std::array<char, 128> alias_chars = [] {
    std::array<char, 128> table{};
    for (int c = 0; c < 128; ++c)
        table[static_cast<std::size_t>(c)] =
            c == ' ' || c == '.' ? '\0' : dos_name_chars[static_cast<std::size_t>(c)] ? upper(static_cast<char>(c)) : '_';
    return table;
}();

// The characters of an alias part, at most `limit`, written to `out`; a whole UTF-8 sequence
// counts as one "_". Returns how many.
std::size_t alias_part(std::string_view text, std::size_t limit, char* out) {
    std::size_t size = 0;
    bool in_sequence = false;
    for (unsigned char c : text) {
        if (size >= limit)
            break;
        if (c >= 0x80) {
            const bool continuation = c < 0xC0;
            if (!(continuation && in_sequence))
                out[size++] = '_';
            in_sequence = true;
            continue;
        }
        in_sequence = false;
        if (const char shown = alias_chars[c])
            out[size++] = shown;
    }
    return size;
}


// Up to sixteen bytes of a name held as two words, zero-padded: names and keys here never hold
// a zero byte, so equal words mean equal names.
struct PackedName {
    std::uint64_t low = 0, high = 0;
    bool operator==(const PackedName&) const = default;
};

PackedName pack(std::string_view text) {
    char bytes[16]{};
    std::memcpy(bytes, text.data(), std::min(text.size(), sizeof bytes));
    PackedName packed;
    std::memcpy(&packed.low, bytes, 8);
    std::memcpy(&packed.high, bytes + 8, 8);
    return packed;
}

// A hash table of packed names with a number each, kept from call to call: a generation per
// slot empties it at once, so a directory of a few names costs no allocation and no clearing.
struct PackedTable {
    struct Slot {
        PackedName key;
        std::uint64_t value = 0;
        std::uint32_t generation = 0;
    };
    std::vector<Slot> slots;
    std::size_t used = 0;
    std::uint32_t generation = 0;

    // Past this many slots the table is given back after the call: its hashing touches a kept
    // table all over, so a large one would stay resident for the rest of a tree walk.
    static constexpr std::size_t kept_slots = 256;

    void start() {
        used = 0;
        if (++generation == 0) {
            for (Slot& slot : slots)
                slot.generation = 0;
            generation = 1;
        }
        if (slots.empty())
            slots.resize(64);
    }

    void finish() {
        if (slots.size() > kept_slots)
            std::vector<Slot>().swap(slots);
    }

    // Names differ mostly in their last bytes: every bit is mixed into the low ones the table
    // uses.
    static std::size_t hash(const PackedName& key) {
        std::uint64_t h = key.low ^ (key.high * 0x9E3779B97F4A7C15ull);
        h ^= h >> 32;
        h *= 0xD6E8FEB86659FD93ull;
        h ^= h >> 32;
        h *= 0xD6E8FEB86659FD93ull;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }

    Slot& slot_for(const PackedName& key) {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t at = hash(key) & mask;; at = (at + 1) & mask)
            if (slots[at].generation != generation || slots[at].key == key)
                return slots[at];
    }

    bool contains(const PackedName& key) {
        const Slot& slot = slot_for(key);
        return slot.generation == generation;
    }

    // The number held for `key`, made `initial` when the key is new; good until the next call.
    std::uint64_t& find_or_add(const PackedName& key, std::uint64_t initial) {
        if ((used + 1) * 2 > slots.size())
            grow();
        Slot& slot = slot_for(key);
        if (slot.generation != generation) {
            slot = Slot{key, initial, generation};
            ++used;
        }
        return slot.value;
    }

    void grow() {
        std::vector<Slot> old(slots.size() * 2);
        old.swap(slots);
        for (const Slot& slot : old)
            if (slot.generation == generation)
                slot_for(slot.key) = slot;
    }
};

// What one call works in, kept for the next so that naming a small directory allocates
// nothing but its result.
struct NamingScratch {
    std::vector<std::uint32_t> kept;
    PackedTable counters;
    PackedTable given;

    void start() {
        kept.clear();
        counters.start();
        given.start();
    }
    void finish() {
        if (kept.capacity() > PackedTable::kept_slots)
            std::vector<std::uint32_t>().swap(kept);
        counters.finish();
        given.finish();
    }
};

// Shows each valid 8.3 name upper-cased and leaves the rest empty for an alias; names equal
// but for case are all emptied. Tells whether any name needs an alias; `kept` is left holding
// the names shown as they are, in the byte order of their shown names.
bool show_valid_names(const std::vector<std::string_view>& host_names, std::vector<ShortName>& shown,
                      std::vector<std::uint32_t>& kept) {
    const std::size_t n = host_names.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (is_dos_name(host_names[i])) {
            put_dos_upper(shown[i], host_names[i]);
            kept.push_back(static_cast<std::uint32_t>(i));
        }
    }
    std::sort(kept.begin(), kept.end(),
              [&](std::uint32_t a, std::uint32_t b) { return std::strcmp(shown[a].text, shown[b].text) < 0; });
    bool any_alias = kept.size() < n;
    bool any_equal = false;
    for (std::size_t at = 0; at < kept.size();) {
        std::size_t end = at + 1;
        while (end < kept.size() && std::strcmp(shown[kept[end]].text, shown[kept[at]].text) == 0)
            ++end;
        if (end - at > 1) {
            any_equal = true;
            for (std::size_t k = at; k < end; ++k)
                shown[kept[k]].text[0] = '\0';
        }
        at = end;
    }
    if (any_equal)
        std::erase_if(kept, [&](std::uint32_t i) { return shown[i].text[0] == '\0'; });
    return any_alias || any_equal;
}

// The names no alias may take: the names shown as they are (found through `kept`), every host
// name (sorted, as given), since a lookup takes the host name first ("AB~1" shown for "AB"
// would open the file "AB~1"), and the aliases given so far.
struct NamesTaken {
    const std::vector<std::string_view>& host_names;
    const std::vector<ShortName>& shown;
    const std::vector<std::uint32_t>& kept;
    PackedTable& given;

    // `name` ends in a NUL, as the shown names do, so they compare without measuring them.
    bool holds(std::string_view name) const {
        if (given.contains(pack(name)))
            return true;
        const auto at = std::lower_bound(kept.begin(), kept.end(), name.data(),
                                         [&](std::uint32_t k, const char* n) { return std::strcmp(shown[k].text, n) < 0; });
        if (at != kept.end() && std::strcmp(shown[*at].text, name.data()) == 0)
            return true;
        return std::binary_search(host_names.begin(), host_names.end(), name);
    }
};

// The alias's base (at most eight characters, "_" when nothing is left) and extension (at most
// three, none when empty) from a host name, leading dots dropped.
struct AliasParts {
    char base[8];
    std::size_t base_size;
    char ext[3];
    std::size_t ext_size;
};

AliasParts alias_parts_of(std::string_view name) {
    AliasParts parts{};
    const std::size_t start = name.find_first_not_of('.');
    const std::string_view rest = start == std::string_view::npos ? std::string_view{} : name.substr(start);
    const std::size_t dot = rest.rfind('.');
    parts.base_size = alias_part(rest.substr(0, dot), sizeof parts.base, parts.base);
    if (dot != std::string_view::npos)
        parts.ext_size = alias_part(rest.substr(dot + 1), sizeof parts.ext, parts.ext);
    if (parts.base_size == 0)
        parts.base[parts.base_size++] = '_';
    return parts;
}

// Counted per alias prefix, number length and extension: NAME~1 to NAME~9 on six characters,
// then NAM~10 to NAM~99 on five, and so on. One counter per prefix actually used means names
// that share a shortened prefix never probe past each other's numbers, so a directory of many
// similar long names stays linear. The key holds the prefix in its first six bytes, the
// number length in the seventh and the extension in the next three.
PackedName counter_key(const AliasParts& parts, std::size_t prefix_size, std::size_t length) {
    char bytes[16]{};
    std::memcpy(bytes, parts.base, prefix_size);
    bytes[6] = static_cast<char>(length);
    std::memcpy(bytes + 7, parts.ext, parts.ext_size);
    return pack(std::string_view(bytes, sizeof bytes));
}

// Writes the next free alias into `out` and takes it.
void next_alias(const AliasParts& parts, NamesTaken& taken, PackedTable& counters, ShortName& out) {
    std::uint64_t first = 1, last = 9;
    for (std::size_t length = 1;; ++length, first = last + 1, last = last * 10 + 9) {
        const std::size_t prefix_size = std::min(parts.base_size, length >= 7 ? std::size_t{0} : 7 - length);
        std::uint64_t& n = counters.find_or_add(counter_key(parts, prefix_size, length), first);
        char alias[48];
        std::memcpy(alias, parts.base, prefix_size);
        alias[prefix_size] = '~';
        char* const digits = alias + prefix_size + 1;
        for (; n <= last; ++n) {
            char* end = std::to_chars(digits, alias + 40, n).ptr;
            if (parts.ext_size > 0) {
                *end++ = '.';
                std::memcpy(end, parts.ext, parts.ext_size);
                end += parts.ext_size;
            }
            const std::string_view candidate(alias, std::min(static_cast<std::size_t>(end - alias), sizeof out.text - 1));
            alias[candidate.size()] = '\0';
            if (!taken.holds(candidate)) {
                std::memcpy(out.text, candidate.data(), candidate.size());
                out.text[candidate.size()] = '\0';
                taken.given.find_or_add(pack(candidate), 0);
                ++n;
                return;
            }
        }
    }
}
} // namespace

std::vector<ShortName> dos_names_for(const std::vector<std::string_view>& host_names) {
    std::vector<ShortName> shown;
    dos_names_for(host_names, shown);
    return shown;
}

void dos_names_for(const std::vector<std::string_view>& host_names, std::vector<ShortName>& shown) {
    const std::size_t n = host_names.size();
    shown.assign(n, ShortName{});
    thread_local NamingScratch kept_scratch;
    NamingScratch& scratch = kept_scratch;
    scratch.start();
    if (show_valid_names(host_names, shown, scratch.kept)) {
        NamesTaken taken{host_names, shown, scratch.kept, scratch.given};
        // Aliases are given in host-name byte order.
        for (std::size_t i = 0; i < n; ++i)
            if (shown[i].text[0] == '\0')
                next_alias(alias_parts_of(host_names[i]), taken, scratch.counters, shown[i]);
    }
    scratch.finish();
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
