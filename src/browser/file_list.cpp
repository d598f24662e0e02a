// SPDX-License-Identifier: MIT
#include "browser/file_list.h"

#include "browser/find_entry.h"
#include "browser/size_units.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace quorel {
namespace {

// `compare` promises only the sign of its result, not its size. Cutting it to -1, 0 or 1 keeps the
// later multiplication by the sort direction from overflowing.
int sign(int value) { return (value > 0) - (value < 0); }

int compare_bytes(std::string_view a, std::string_view b) { return sign(a.compare(b)); }

// Compares instead of subtracting, since the difference of two unsigned 64-bit sizes would wrap
// and lose its sign.
template <typename T> int compare_numbers(T a, T b) { return (a > b) - (a < b); }

int compare_extensions(std::string_view a, std::string_view b) {
    const auto dot_a = a.find('.');
    const auto dot_b = b.find('.');
    const bool has_a = dot_a != std::string_view::npos;
    const bool has_b = dot_b != std::string_view::npos;
    if (!has_a && !has_b) return 0;
    if (!has_a) return -1;
    if (!has_b) return +1;
    const int by_extension = compare_bytes(a.substr(dot_a + 1), b.substr(dot_b + 1));
    // Equal extensions fall back to the whole name, so A.TXT comes before B.TXT.
    return by_extension != 0 ? by_extension : compare_bytes(a, b);
}

} // namespace

FileEntry file_entry_from(const FindRecord& record) {
    FileEntry entry;
    entry.attribute = record.attribute;
    entry.time = record.time;
    entry.date = record.date;
    entry.size = record.full_size;
    std::memcpy(entry.name, record.name, sizeof entry.name);
    // All 13 bytes were copied as they stood; the forced NUL guarantees an end for code that reads
    // the name as a C string.
    entry.name[sizeof entry.name - 1] = '\0';
    return entry;
}

int compare_entries(const FileEntry& a, const FileEntry& b, const SortOrder& order) {
    int result = 0;
    switch (order.key) {
    case sort_by_extension: result = compare_extensions(a.name, b.name); break;
    case sort_by_size: result = compare_numbers(a.size, b.size); break;
    case sort_by_date:
        // A DOS date holds year, month and day from the high bits down, so plain number order is
        // date order.
        result = compare_numbers(a.date, b.date);
        if (result == 0) result = compare_numbers(a.time, b.time);
        break;
    // Any other key value sorts by name too.
    default: result = compare_bytes(a.name, b.name); break;
    }
    // A level result stays 0 in either direction, so reversing does not reverse the order of level
    // entries.
    return result * order.direction;
}

void sort_entries(std::vector<FileEntry>& entries, const SortOrder& order) {
    std::stable_sort(entries.begin(), entries.end(), [&order](const FileEntry& a, const FileEntry& b) {
        // The test must be strict: std::stable_sort needs level entries to give false both ways
        // round.
        return compare_entries(a, b, order) < 0;
    });
}

FileList scan_files(Dos& dos, std::string_view pattern, const SortOrder& order,
                    std::uint32_t bytes_per_cluster) {
    FileList list;
    FindRecord record;
    // Only the first pass starts a search; later ones continue it with the same record. If nothing
    // is found at once, the list is empty and its totals are zero.
    for (bool first = true; find_entry(dos, first, pattern, file_mask, record); first = false) {
        FileEntry entry = file_entry_from(record);
        ++list.file_count;
        list.file_bytes += entry.size;
        // A drive that reports no cluster size counts no clusters rather than dividing by zero.
        if (bytes_per_cluster != 0) {
            // Rounds up without a sum that could overflow: with 4096-byte clusters, 5000 bytes
            // take 1 + 1 = 2, 8192 take 2 and an empty file none.
            list.clusters_used += entry.size / bytes_per_cluster + (entry.size % bytes_per_cluster != 0);
        }
        list.entries.push_back(entry);
    }
    sort_entries(list.entries, order);
    return list;
}

std::string format_file_line(const FileEntry& entry) {
    // Date 586Fh splits into month 3, day 15 and year 44 counted from 1980, shown as 03-15-24.
    const unsigned month = (entry.date >> 5) & 0x0F;
    const unsigned day = entry.date & 0x1F;
    const unsigned year = (80 + (entry.date >> 9)) % 100;
    const unsigned hour = entry.time >> 11;
    const unsigned minute = (entry.time >> 5) & 0x3F;
    // DOS stores seconds halved, so odd seconds never appear.
    const unsigned second = (entry.time & 0x1F) * 2;
    char line[96];
    // A size past eight digits would push the attribute letters under the frame.
    std::snprintf(line, sizeof line, "%-12.12s %8s %02u-%02u-%02u %02u:%02u:%02u ", entry.name,
                  size_in_columns(entry.size, 8).c_str(), month, day, year, hour, minute, second);
    std::string text = line;
    text += (entry.attribute & dos_attr::read_only) ? 'R' : ' ';
    text += (entry.attribute & dos_attr::hidden) ? 'H' : ' ';
    text += (entry.attribute & dos_attr::system) ? 'S' : ' ';
    text += (entry.attribute & dos_attr::archive) ? 'A' : ' ';
    return text;
}

} // namespace quorel
