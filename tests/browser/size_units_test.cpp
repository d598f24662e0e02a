// SPDX-License-Identifier: MIT
#include "browser/size_units.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quorel {
namespace {

TEST(SizeInUnits, FiguresAtTheEdgesOfEachForm) {
    const struct {
        std::uint64_t bytes;
        const char* figure;
    } cases[] = {
        {0, "(0.0K)"},
        {999, "(0.9K)"},
        {1'024, "(1.0K)"},
        {1'124, "(1.1K)"},
        {1'123, "(1.0K)"},            // the tenths are cut, never rounded
        {1'274, "(1.2K)"},
        {2'047, "(1.9K)"},            // remainder 1,023: one tenths digit, not "1.10"
        {1'048'575, "(1023.9K)"},     // remainder 1,023 below the M threshold
        {1'048'576, "(1024.0K)"},
        {1'048'577, "(1.0M)"},
        {3'670'016, "(3.5M)"},
        {10'585'760, "(10.1M)"},
        {2'097'151, "(1.9M)"},        // remainder 1,048,575
        {1'048'576ull + 1'000'000, "(1.9M)"},
        {1'048'576ull + 199'999, "(1.1M)"},
        {268'435'456'000ull, "(256000.0M)"}, // a 250 GB disk
    };
    for (const auto& c : cases) EXPECT_EQ(size_in_units(c.bytes), c.figure) << c.bytes;
}

TEST(SizeInColumns, BytesWhileTheyFitThenTheFigureThenWholeUnits) {
    const struct {
        std::uint64_t bytes;
        std::size_t columns;
        const char* text;
    } cases[] = {
        {0, 8, "0"},
        {99'999'999, 8, "99999999"},              // the widest size shown in bytes
        {100'000'000, 8, "95.3M"},                // one digit more: the statistics' figure
        {4'294'967'295ull, 8, "4095.9M"},
        {5'497'558'138'880ull, 8, "5242880M"},    // 5 TiB: "5242880.0M" would be 10 long
        {~0ull, 8, "16383P"},                     // the largest size there is
        {1'500, 4, "1500"},
        {1'500'000, 6, "1.4M"},                   // a narrower field reaches the figure sooner
        {~0ull, 6, "16383P"},
    };
    for (const auto& c : cases) EXPECT_EQ(size_in_columns(c.bytes, c.columns), c.text) << c.bytes;
}

TEST(PercentUsed, ExactForAnySizeAndZeroForNoSize) {
    const struct {
        std::uint64_t total, free;
        int used;
    } cases[] = {
        {0, 0, 0},                                 // a drive of no size
        {1000, 1000, 0},                           // empty
        {1000, 0, 100},                            // full
        {1000, 999, 1},                            // 99.9 % free: 99 whole, 1 used
        {100'000'000, 42'949'673, 58},             // free bytes times 100 past 32 bits
        {500'000'000'000ull, 123'456'789'012ull, 76},
        {~0ull, ~0ull / 2, 51},                    // free times 100 past 64 bits: 49.99 % free
    };
    for (const auto& c : cases) EXPECT_EQ(percent_used(c.total, c.free), c.used) << c.total << " " << c.free;
}

} // namespace
} // namespace quorel
