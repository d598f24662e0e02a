// SPDX-License-Identifier: MIT
#include "browser_fixture.h"
#include "support/forwarding_dos.h"

#include <string>

namespace quorel::test {
namespace {

// The real drives with a drive size of the test's choosing.
class FixedDiskFree : public ForwardingDos {
public:
    using ForwardingDos::ForwardingDos;
    // Answers with the same figures for whatever drive is asked about and reports success; the
    // directory searches still reach the real drive.
    int disk_free(int, DiskFree& free) override {
        free = figures;
        return dos_error::none;
    }
    DiskFree figures;
};

using DiskStatisticsTest = BrowserTest;

TEST_F(DiskStatisticsTest, FiguresForEmptyFullSmallAndHugeDrives) {
    const struct {
        // Bytes per cluster, clusters in all, clusters free. With 2048, 10,000 and 2,500 the total
        // is 20,480,000 bytes and a quarter is free, hence 75 percent used.
        DiskFree disk;
        const char *total, *free, *percent;
        // The longest line starts at column 24 and needs a blank before the frame. With twelve
        // digits it is 38 cells long and ends at column 61, so the frame stands at 63; the short
        // figures keep it at 58.
        int right_frame; // the popup widens only when a figure would not fit
    } cases[] = {
        {{512, 0, 0}, "Total:         0 bytes (0.0K)", "Free:          0 bytes (0.0K)", "Percent used:  0", 58},
        {{2048, 10'000, 2'500}, "Total:  20480000 bytes (19.5M)", "Free:    5120000 bytes (4.9M)", "Percent used: 75", 58},
        {{2048, 10'000, 0}, "Total:  20480000 bytes (19.5M)", "Free:          0 bytes (0.0K)", "Percent used: 100", 58},
        {{2048, 10'000, 10'000}, "Total:  20480000 bytes (19.5M)", "Free:   20480000 bytes (19.5M)", "Percent used:  0", 58},
        // Past eight digits the counts widen together: right-aligned, the figures in one column.
        {{4096, 65'536'000, 16'384'000}, "Total:  268435456000 bytes (256000.0M)",
         "Free:    67108864000 bytes (64000.0M)", "Percent used: 75", 63},
        {{4096, 61'035'157, 1'000}, "Total:  250000003072 bytes (238418.6M)",
         "Free:        4096000 bytes (3.9M)", "Percent used: 100", 63},
        {{4096, 976'562'500, 122'070'312}, "Total:  4000000000000 bytes (3814697.2M)",
         "Free:    499999997952 bytes (476837.1M)", "Percent used: 88", 65},
    };
    make_dirs({"a"});
    FixedDiskFree dos(scenario.dos());
    start(&dos);
    for (const auto& c : cases) {
        // The kit keeps using this one dos object, so new figures take effect at the next browse
        // without another start.
        dos.figures = c.disk;
        shots.clear();
        keys().press(keys::alt('d')).press(keys::ch('s'));
        // The shot is taken with the popup open; Enter then closes it and Escape quits the tree,
        // which lets browse_for_file return.
        shoot().press(keys::enter).press(keys::escape);
        browse_for_file(*kit, state);
        ASSERT_EQ(shots.size(), 1u);
        const Video& v = shots[0];
        const int inside = c.right_frame - 24; // from the text's column to the frame
        EXPECT_EQ(text(v, 10, 24, inside), "2 Directories");
        EXPECT_EQ(text(v, 12, 24, inside), c.total);
        EXPECT_EQ(text(v, 13, 24, inside), c.free);
        EXPECT_EQ(text(v, 14, 24, inside), c.percent);
        EXPECT_EQ(text_at(v, 12, c.right_frame, 1), "│") << c.total;
        EXPECT_EQ(text_at(v, 16, c.right_frame, 1), "╛") << c.total;
        const int width = c.right_frame - 22 + 1;
        // The ten cells of the title are centred between the corners. For a frame at 58 the width
        // is 37, so the title starts at 23 + 25 / 2 = 35, the odd cell going to the right.
        EXPECT_EQ(text_at(v, 8, 22 + 1 + (width - 2 - 10) / 2, 10), " Drive C: ");
        // One cell further on, to test the D of the title and not the blank before it.
        EXPECT_EQ(v.at(8, 22 + 1 + (width - 2 - 10) / 2 + 1).attr, kit->dialog_colors.bright);
    }
}

TEST_F(DiskStatisticsTest, FileFiguresOfDifferentLengthsStayInTheirColumns) {
    // Disk space is the size rounded up to whole clusters: 99,999,999 bytes need 24,415 clusters
    // of 4096, which makes 100,003,840.
    const struct {
        std::uint32_t bytes_per_cluster;
        std::uint64_t size;
        const char *total, *disk;
    } cases[] = {
        {512, 3, "Total:               3 bytes  (0.0K)", "Disk space:        512 bytes  (0.5K)"},
        {4096, 99'999'999, "Total:         99999999 bytes  (95.3M)", "Disk space:   100003840 bytes  (95.3M)"},
        {65536, 9'999'999'999, "Total:         9999999999 bytes  (9536.7M)",
         "Disk space:   10000007168 bytes  (9536.7M)"},
    };
    // Each case gets a directory with a single file, all made before the start so that the tree
    // already lists them.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string file = "d" + std::to_string(i) + "/f";
        make_dirs({("d" + std::to_string(i)).c_str()});
        make_file(file);
        std::filesystem::resize_file(c(file), cases[i].size); // sparse: no disk needed
    }
    FixedDiskFree dos(scenario.dos());
    start(&dos);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& t = cases[i];
        dos.figures = DiskFree{t.bytes_per_cluster, 1'000'000, 0};
        shots.clear();
        // Each browse begins at the root, so i + 1 steps down reach directory d<i>, and Enter
        // opens its file list.
        keys().press(keys::down, static_cast<int>(i) + 1).press(keys::enter);
        keys().press(keys::alt('f')).press(keys::ch('s'));
        // Enter closes the popup, the first Escape leaves the file list and the second quits the
        // tree.
        shoot().press(keys::enter).press(keys::escape).press(keys::escape);
        browse_for_file(*kit, state);
        ASSERT_EQ(shots.size(), 1u);
        const Video& v = shots[0];
        EXPECT_EQ(text(v, 10, 17, 48), "1 Files");
        EXPECT_EQ(text(v, 12, 17, 48), t.total);
        EXPECT_EQ(text(v, 13, 17, 48), t.disk);
        // Unlike the drive popup, this one keeps its right frame at column 65 for all three
        // lengths.
        EXPECT_EQ(text_at(v, 12, 65, 1), "│") << t.total;
    }
}

} // namespace
} // namespace quorel::test
