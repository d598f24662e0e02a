// SPDX-License-Identifier: MIT
#include "browser/file_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace quorel {
namespace {

// Checks how the browser compares, sorts and prints directory entries. The helpers build entries
// and pack DOS dates and times. Comparison is judged by its sign in both directions, sorting by
// fixed lists and by a plain one-at-a-time insertion that serves as the reference, and the printed
// line by exact strings.
FileEntry entry(const char* name, std::uint64_t size = 0, std::uint16_t date = 0, std::uint16_t time = 0,
                std::uint8_t attribute = 0) {
    FileEntry e;
    std::snprintf(e.name, sizeof e.name, "%s", name);
    e.size = size;
    e.date = date;
    e.time = time;
    e.attribute = attribute;
    return e;
}

// Packs the year from 1980 above bit 9, the month above bit 5 and the day below, so a later date
// is a larger number. 17 May 1999 is 19 << 9 | 5 << 5 | 17 = 9905.
std::uint16_t dos_date(int year, int month, int day) {
    return static_cast<std::uint16_t>((year - 1980) << 9 | month << 5 | day);
}
// Seconds are stored in units of two, so an odd one is lost: 09:05:07 comes back as 09:05:06, as
// the format test below expects.
std::uint16_t dos_time(int hour, int minute, int second) {
    return static_cast<std::uint16_t>(hour << 11 | minute << 5 | second / 2);
}

std::vector<std::string> names_of(const std::vector<FileEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    return names;
}

// The list as it grows one entry at a time: each new entry goes in front of the first entry
// it sorts before, else at the end.
std::vector<FileEntry> insertion_order(const std::vector<FileEntry>& arrivals, const SortOrder& order) {
    std::vector<FileEntry> list;
    for (const FileEntry& e : arrivals) {
        auto at = list.begin();
        while (at != list.end() && compare_entries(e, *at, order) >= 0) ++at;
        list.insert(at, e);
    }
    return list;
}

TEST(CompareEntries, EachKeyInBothDirections) {
    const std::uint16_t day = dos_date(1999, 5, 17);
    const struct {
        int key;
        FileEntry a, b;
        int forward; // sign of compare(a, b) with direction +1
    } cases[] = {
        {sort_by_name, entry("A.BAT"), entry("B.BAT"), -1},
        {sort_by_name, entry("ZZ"), entry("ZZ"), 0},
        {sort_by_name, entry("\x80.TXT"), entry("Z.TXT"), +1}, // bytes compare unsigned
        {99, entry("B"), entry("A"), +1},                      // an unknown key sorts by name
        {sort_by_extension, entry("README"), entry("A.BAT"), -1},
        {sort_by_extension, entry("A.BAT"), entry("README"), +1},
        {sort_by_extension, entry("README"), entry("MAKEFILE"), 0},
        {sort_by_extension, entry("Z.BAT"), entry("A.COM"), -1},
        {sort_by_extension, entry("B.BAT"), entry("A.BAT"), +1}, // equal extensions: whole names
        {sort_by_extension, entry("A.B.C"), entry("A.BA"), -1},  // after the first period: "B.C" < "BA"
        {sort_by_size, entry("A", 10), entry("B", 9), +1},
        {sort_by_size, entry("A", 7), entry("B", 7), 0},
        {sort_by_size, entry("A", 5'000'000'000ull), entry("B", 1), +1}, // past 32 bits
        {sort_by_size, entry("A", 0), entry("B", 3'000'000'000ull), -1},
        {sort_by_date, entry("A", 0, day, dos_time(23, 0, 0)), entry("B", 0, day, dos_time(1, 0, 0)), +1},
        {sort_by_date, entry("A", 0, day, dos_time(1, 0, 0)), entry("B", 0, day, dos_time(23, 0, 0)), -1},
        {sort_by_date, entry("A", 0, dos_date(2020, 1, 1)), entry("B", 0, dos_date(1999, 12, 31)), +1},
        {sort_by_date, entry("A", 0, day, 5), entry("B", 0, day, 5), 0},
    };
    for (const auto& c : cases) {
        const int forward = compare_entries(c.a, c.b, SortOrder{c.key, +1});
        const int backward = compare_entries(c.a, c.b, SortOrder{c.key, -1});
        // Only the sign counts, so compare_entries may return any magnitude.
        EXPECT_EQ((forward > 0) - (forward < 0), c.forward) << c.key << " " << c.a.name << " " << c.b.name;
        // Reversing must flip the sign exactly, and level entries must stay level.
        EXPECT_EQ((backward > 0) - (backward < 0), -c.forward) << c.key << " " << c.a.name << " " << c.b.name;
    }
}

// Under the extension key, names without a period are level with one another. Reversing moves them
// as a group behind the others, yet README, MAKEFILE and INSTALL keep the order they arrived in,
// so a sort that simply turned the forward list round would fail.
TEST(SortEntries, NamesWithoutPeriodKeepDirectoryOrderBeforeOrAfterTheOthers) {
    const std::vector<FileEntry> arrivals{entry("README"), entry("B.TXT"), entry("MAKEFILE"), entry("A.BAT"),
                                          entry("INSTALL")};
    std::vector<FileEntry> forward = arrivals;
    sort_entries(forward, SortOrder{sort_by_extension, +1});
    EXPECT_EQ(names_of(forward),
              (std::vector<std::string>{"README", "MAKEFILE", "INSTALL", "A.BAT", "B.TXT"}));
    std::vector<FileEntry> backward = arrivals;
    sort_entries(backward, SortOrder{sort_by_extension, -1});
    EXPECT_EQ(names_of(backward),
              (std::vector<std::string>{"B.TXT", "A.BAT", "README", "MAKEFILE", "INSTALL"}));
}

// Compares sort_entries with the insertion reference for each of the four keys in both directions,
// over 40 generated directories. The fixed seed makes a failing round come up again when the same
// build is rerun.
TEST(SortEntries, GivesTheInsertionOrderOnRandomDirectories) {
    std::mt19937 random(20240611);
    const char* extensions[] = {"", ".C", ".H", ".TXT", ".ZIP", ".C.BAK"};
    for (int round = 0; round < 40; ++round) {
        std::vector<FileEntry> arrivals;
        // Between 1 and 120 entries, so the index stored in the one-byte attribute below never
        // wraps and stays unique within a directory.
        const int count = 1 + static_cast<int>(random() % 120);
        for (int i = 0; i < count; ++i) {
            // Few distinct values, so that many entries compare level.
            std::string name(1, static_cast<char>('A' + random() % 4));
            name += static_cast<char>('A' + random() % 3);
            name += extensions[random() % std::size(extensions)];
            const std::uint16_t date = dos_date(1995 + static_cast<int>(random() % 3), 1 + random() % 2, 1);
            const std::uint16_t time = dos_time(static_cast<int>(random() % 24), 0, 0);
            // The attribute (which no key looks at) tells equal-looking entries apart.
            arrivals.push_back(entry(name.c_str(), random() % 4 * 1'000'000'000ull, date, time,
                                     static_cast<std::uint8_t>(i)));
        }
        for (int key : {sort_by_name, sort_by_extension, sort_by_size, sort_by_date}) {
            for (int direction : {+1, -1}) {
                const SortOrder order{key, direction};
                // A fresh copy each time, since level entries must be judged from arrival order
                // and not from the result of the sort before.
                std::vector<FileEntry> sorted = arrivals;
                sort_entries(sorted, order);
                const std::vector<FileEntry> expected = insertion_order(arrivals, order);
                ASSERT_EQ(sorted.size(), expected.size());
                for (std::size_t i = 0; i < sorted.size(); ++i) {
                    // The attribute names one arrival, so comparing it alone shows that the very
                    // same entry stands at each place, even among entries with equal names, sizes
                    // and dates.
                    ASSERT_EQ(sorted[i].attribute, expected[i].attribute)
                        << "round " << round << " key " << key << " direction " << direction << " at " << i;
                }
            }
        }
    }
}

// Up to eight digits the size is printed in bytes; from 100,000,000 on it is in units of
// 1,048,576. That size gives 95.367, shown as 95.3M, so the decimal is cut, not rounded. The
// attribute bits 0x01, 0x02, 0x04 and 0x20 fill the fixed places R, H, S and A, with a blank for
// each bit not set.
TEST(FormatFileLine, FortyFourCharactersWithTwoDigitYears) {
    const struct {
        FileEntry e;
        const char* line;
    } cases[] = {
        {entry("A.ZIP", 1234, dos_date(1999, 12, 31), dos_time(23, 59, 58), 0x20),
         "A.ZIP            1234 12-31-99 23:59:58    A"},
        {entry("REPORT.TXT", 0, dos_date(2000, 1, 2), dos_time(0, 0, 0), 0x01 | 0x02 | 0x04 | 0x20),
         "REPORT.TXT          0 01-02-00 00:00:00 RHSA"},
        {entry("100%.TXT", 99'999'999, dos_date(2026, 7, 4), dos_time(9, 5, 7), 0x06),
         "100%.TXT     99999999 07-04-26 09:05:06  HS "},
        {entry("LONGNAME.EXT", 5, dos_date(1980, 1, 1), 0, 0x01),
         "LONGNAME.EXT        5 01-01-80 00:00:00 R   "},
        // Nine digits and more: the size in M keeps the line, and its letters, in place.
        {entry("BIG.ISO", 100'000'000, dos_date(2024, 3, 1), dos_time(12, 0, 0), 0x01 | 0x20),
         "BIG.ISO         95.3M 03-01-24 12:00:00 R  A"},
        {entry("SPARSE.IMG", 5'497'558'138'880ull, dos_date(2024, 3, 1), dos_time(12, 0, 0), 0x01 | 0x20),
         "SPARSE.IMG   5242880M 03-01-24 12:00:00 R  A"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_file_line(c.e), c.line);
        // Holds the width on its own, so a mistyped expected line cannot quietly change it.
        EXPECT_EQ(format_file_line(c.e).size(), 44u);
    }
}

} // namespace
} // namespace quorel
