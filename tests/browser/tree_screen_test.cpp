// SPDX-License-Identifier: MIT
#include "browser_fixture.h"
#include "support/scratch_mount.h"
#include "support/forwarding_dos.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace quorel::test {
namespace {

constexpr std::uint8_t tree_text = 0x1F;
constexpr std::uint8_t tree_highlight = 0x70; // taken over from the whole screen

using TreeScreenTest = BrowserTest;

// The screen rows whose line is drawn in the highlight attribute (the name's first cell).
std::vector<int> lit_rows(const Video& v) {
    std::vector<int> rows;
    for (int r = 1; r <= 24; ++r)
        for (int col = 3; col < 79; col += 3)
            if (v.at(r, col).ch != ' ' && v.at(r, col).attr == tree_highlight) {
                rows.push_back(r);
                break;
            }
    return rows;
}

// Screen rows 1 to 24 are the tree window; its rows 1 to 22 (screen rows 2 to 23) hold lines.
TEST_F(TreeScreenTest, LinesShowConnectorsInTheirColumnsAndTheRootHighlighted) {
    make_dirs({"a/x", "a/y/z", "b"});
    shoot().press(keys::escape);
    EXPECT_EQ(browse(), std::nullopt);
    ASSERT_EQ(shots.size(), 1u);
    const Video& v = shots[0];
    std::vector<std::string> rows;
    for (int r = 0; r <= 8; ++r) rows.push_back(row(v, r));
    EXPECT_EQ(rows, (std::vector<std::string>{"  Directory  Refresh!", "", "   \\", "   ├──A", "   │  ├──X",
                                              "   │  └──Y", "   │     └──Z", "   └──B", ""}));
    EXPECT_EQ(lit_rows(v), std::vector<int>{2});
    for (int col = 0; col < 80; ++col) {
        if (col != 3) {
            EXPECT_EQ(v.at(2, col).attr, tree_text) << col;
        }
        EXPECT_EQ(v.at(6, col).attr, tree_text) << col;
    }
}

// Looks at the screen whenever the tree scan starts a directory search.
class WatchingSearches : public ForwardingDos {
public:
    WatchingSearches(Dos& real, const Video& video) : ForwardingDos(real), video_(video) {}
    int find_first(std::string_view p, std::uint8_t m, FindRecord& r) override {
        if (m == 0x10) {
            std::string seen;
            bool attrs_right = true;
            for (int col = 0; col < 6; ++col) {
                seen += static_cast<char>(video_.at(1, col).ch);
                attrs_right &= video_.at(1, col).attr == 0xC0;
            }
            wait_shown.push_back(seen == " Wait " && attrs_right);
        }
        return ForwardingDos::find_first(p, m, r);
    }
    std::vector<bool> wait_shown;

private:
    const Video& video_;
};

TEST_F(TreeScreenTest, WaitStandsInTheCornerWhileTheTreeIsRead) {
    make_dirs({"a/b"});
    WatchingSearches dos(scenario.dos(), video());
    start(&dos);
    keys().press(keys::alt('r'));
    shoot().press(keys::escape);
    browse_for_file(*kit, state);
    EXPECT_EQ(dos.wait_shown, std::vector<bool>(6, true)); // three directories, read twice
    EXPECT_EQ(row(shots.at(0), 1), "") << "gone once the tree is drawn";
}

// Looks at the top row of the tree window each time the drive's own walk hands over a
// directory's subdirectories, after the browser has taken them.
class WatchingWalk : public ForwardingDos {
public:
    WatchingWalk(Dos& real, const Video& video) : ForwardingDos(real), real_(real), video_(video) {}
    int walk_directories(DirectoryWalk& walk) override {
        struct Watch final : DirectoryWalk {
            DirectoryWalk& inner;
            WatchingWalk& outer;
            Watch(DirectoryWalk& i, WatchingWalk& o) : inner(i), outer(o) {}
            bool found(void* d, const std::vector<std::string_view>& names, std::vector<void*>& tags) override {
                const bool go_on = inner.found(d, names, tags);
                std::string seen;
                bool attrs_right = true;
                for (int col = 0; col < 20; ++col) {
                    seen += static_cast<char>(outer.video_.at(1, col).ch);
                    if (outer.video_.at(1, col).ch != ' ' || col < 6) attrs_right &= outer.video_.at(1, col).attr == 0xC0;
                }
                outer.rows.push_back(attrs_right ? seen : "wrong attribute: " + seen);
                return go_on;
            }
        } watch(walk, *this);
        return real_.walk_directories(watch);
    }
    std::vector<std::string> rows;

private:
    Dos& real_;
    const Video& video_;
};

TEST_F(TreeScreenTest, BesideWaitTheCountOfDirectoriesReadGrowsWhileTheTreeIsRead) {
    make_dirs({"a/b", "c"});
    for (int i = 0; i < 1234; ++i) make_dirs({("c/d" + std::to_string(i)).c_str()});
    WatchingWalk dos(scenario.dos(), video());
    start(&dos).scroll_bar = false; // column 79 shows the tree alone
    keys().press(keys::alt('r')); // Alt+R refreshes at once
    shoot().press(keys::escape);
    browse_for_file(*kit, state);
    // The directories with subdirectories, each time the tree is read: the root (3 so far:
    // the root, A, C), A (with B), C (1,234 more).
    EXPECT_EQ(dos.rows, (std::vector<std::string>{" Wait  3            ", " Wait  4            ",
                                                  " Wait  1,238        ", " Wait  3            ",
                                                  " Wait  4            ", " Wait  1,238        "}));
    EXPECT_EQ(row(shots.at(0), 1), "") << "gone once the tree is drawn";
}

TEST_F(TreeScreenTest, LinesDeeperThanTheWindowIsWideAreCutAtItsEdge) {
    std::string path;
    for (int depth = 1; depth <= 27; ++depth) path += (depth > 1 ? "/d" : "d") + std::to_string(depth);
    std::filesystem::create_directories(c(path));
    start().scroll_bar = false; // column 79 shows the tree alone
    keys().press(keys::end);
    shoot().press(keys::escape);
    browse();
    const Video& v = shots.at(0);
    EXPECT_EQ(row(v, 2), "                  └──D6");
    EXPECT_EQ(row(v, 21), std::string(75, ' ') + "└──D2"); // depth 25: the name from column 78
    EXPECT_EQ(row(v, 22), std::string(78, ' ') + "└─");    // depth 26: the line cut at column 79
    EXPECT_EQ(row(v, 23), "");                             // depth 27: wholly beyond the edge
}

TEST_F(TreeScreenTest, ANameWithAPercentSignIsShownAsItStands) {
    make_dirs({"100%", "50%off"});
    shoot().press(keys::escape);
    browse();
    EXPECT_EQ(row(shots.at(0), 3), "   ├──100%");
    EXPECT_EQ(row(shots.at(0), 4), "   └──50%OFF");
}

TEST_F(TreeScreenTest, ARootWithoutSubdirectoriesIsOneLineThatNoKeyMoves) {
    make_file("only.txt");
    shoot();
    for (const KeyEvent& k : {keys::down, keys::up, keys::page_down, keys::end}) keys().press(k);
    shoot().press(keys::escape);
    browse();
    for (const Video& v : shots) {
        EXPECT_EQ(row(v, 2), "   \\");
        EXPECT_EQ(row(v, 3), "");
        EXPECT_EQ(lit_rows(v), std::vector<int>{2});
    }
}

TEST_F(TreeScreenTest, UpAndDownMoveTheHighlightAndStopAtTheEnds) {
    make_dirs({"a", "b"});
    for (const KeyEvent& k : {keys::up, keys::down, keys::down, keys::down, keys::home, keys::end, keys::page_up,
                              keys::page_down}) {
        keys().press(k);
        shoot();
    }
    keys().press(keys::escape);
    browse();
    std::vector<std::vector<int>> lit;
    for (const Video& v : shots) lit.push_back(lit_rows(v));
    EXPECT_EQ(lit, (std::vector<std::vector<int>>{{2}, {3}, {4}, {4}, {2}, {4}, {2}, {4}}));
}

class TreeScrollTest : public BrowserTest {
protected:
    void SetUp() override {
        for (int i = 0; i < 30; ++i) {
            char name[8];
            std::snprintf(name, sizeof name, "d%02d", i);
            std::filesystem::create_directory(c(name));
        }
    }
    static std::string line(int i) {
        char t[32];
        std::snprintf(t, sizeof t, "   %s──D%02d", i == 29 ? "└" : "├", i);
        return t;
    }
    // Columns 0 to 78 (column 79 holds the scroll bar).
    static std::string tree_row(const Video& v, int r) { return text(v, r, 0, 79); }
    // The row of the scroll bar's thumb: the one cell of column 79 unlike the rest.
    static int thumb_row(const Video& v) {
        for (int r = 1; r <= 24; ++r) {
            const int other = r == 1 ? 2 : 1;
            const int third = r == 24 ? 23 : 24;
            if (v.at(r, 79).ch != v.at(other, 79).ch && v.at(other, 79).ch == v.at(third, 79).ch) return r;
        }
        return -1;
    }
};

TEST_F(TreeScrollTest, StepsPastTheLastRowScrollTheWindowAndPagesAreHeightMinusThree) {
    shoot();
    for (const KeyEvent& k : {keys::page_down, keys::down, keys::end, keys::page_up, keys::home}) {
        keys().press(k);
        shoot();
    }
    keys().press(keys::escape);
    browse();
    ASSERT_EQ(shots.size(), 6u);
    struct Expected {
        std::string row1, row2, row23, row24;
        int lit;
    };
    // The window has no frame: its rows 0 and 23 (screen rows 1 and 24) scroll with the rest.
    const Expected expected[] = {
        {"", "   \\", line(20), "", 2},          // opening
        {"", "   \\", line(20), "", 23},         // PgDn: 21 steps, D20 on the last tree row
        {"   \\", line(0), line(21), "", 23},    // Down: the window scrolls up
        {line(7), line(8), line(29), "", 23},    // End
        {line(7), line(8), line(29), "", 2},     // PgUp: 21 steps back to D08 on the first row
        {"", "   \\", line(20), line(21), 2},    // Home: scrolled down, the root on the first row
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Video& v = shots[i];
        EXPECT_EQ(tree_row(v, 1), expected[i].row1) << i;
        EXPECT_EQ(tree_row(v, 2), expected[i].row2) << i;
        EXPECT_EQ(tree_row(v, 23), expected[i].row23) << i;
        EXPECT_EQ(tree_row(v, 24), expected[i].row24) << i;
        EXPECT_EQ(lit_rows(v), std::vector<int>{expected[i].lit}) << i;
    }
    // 31 directories in 22 rows: the thumb follows the position (0, 21, 22, 30, 9, 0).
    EXPECT_EQ(thumb_row(shots[0]), 1);
    EXPECT_EQ(thumb_row(shots[3]), 24);
    EXPECT_GT(thumb_row(shots[1]), thumb_row(shots[0]));
    EXPECT_LT(thumb_row(shots[4]), thumb_row(shots[3]));
    EXPECT_EQ(thumb_row(shots[5]), 1);
}

TEST_F(TreeScrollTest, TheWheelMovesByLinesAndAClickOnTheScrollBarPages) {
    const KeyEvent wheel_up = keys::click(10, 10, 4), wheel_down = keys::click(10, 10, 5);
    keys().press(wheel_down, 2);
    shoot().press(wheel_up);
    shoot().press(keys::click(24, 79)); // below the thumb: a page down
    shoot().press(keys::click(17, 79)); // on the thumb (position 22 of 31 over 24 rows): nothing
    shoot().press(keys::click(1, 79));  // above the thumb: a page up
    shoot().press(keys::escape);
    start();
    mouse_on(*kit);
    browse();
    ASSERT_EQ(shots.size(), 5u);
    const struct {
        int lit;
        std::string row;
    } expected[] = {{4, line(1)}, {3, line(0)}, {23, line(21)}, {23, line(21)}, {2, line(0)}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(lit_rows(shots[i]), std::vector<int>{expected[i].lit}) << i;
        EXPECT_EQ(tree_row(shots[i], expected[i].lit), expected[i].row) << i;
    }
    EXPECT_EQ(thumb_row(shots[2]), 17);
    EXPECT_EQ(scenario.machine.speaker.beeps, 0);
}

TEST_F(TreeScreenTest, AClickOnTheBarOpensTheEntryUnderIt) {
    make_dirs({"a"});
    keys().then([&] { std::filesystem::create_directory(c("b")); }).press(keys::click(0, 14)); // Refresh!
    shoot().press(keys::click(0, 4));                                                           // Directory
    shoot().press(keys::escape).press(keys::escape);
    start();
    mouse_on(*kit);
    EXPECT_EQ(browse(), std::nullopt);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(row(shots[0], 4), "   └──B") << "refreshed at once";
    EXPECT_NE(row(shots[1], 2).find("Statistics"), std::string::npos) << "the pull-down is open";
}

TEST_F(TreeScreenTest, AClickMovesTheHighlightAndASecondClickOnItOpensTheDirectory) {
    make_dirs({"a", "b", "c"});
    make_file("a/x.txt");
    // Rows: 2 the root, 3 A, 4 B, 5 C.
    keys().press(keys::click(2, 3)); // the highlighted root, one click: nothing opens
    shoot().press(keys::click(4, 8));
    shoot().press(keys::click(10, 8)); // below the last line: nothing
    shoot().press(keys::down).press(keys::click(5, 8)); // a key between: this click is a first one
    shoot().press(keys::click(5, 20));                  // the second click: Enter on C, which is empty
    shoot().press(keys::enter).press(keys::click(3, 4)).press(keys::click(3, 4)); // a double click on A
    shoot().press(keys::escape).press(keys::click(3, 4, 2)); // back to the tree; a right click quits
    start();
    mouse_on(*kit);
    EXPECT_EQ(browse(), std::nullopt);
    EXPECT_TRUE(keys().empty());
    ASSERT_EQ(shots.size(), 6u);
    auto shows = [](const Video& v, const std::string& what) {
        for (int r = 0; r < 25; ++r)
            if (row(v, r).find(what) != std::string::npos) return true;
        return false;
    };
    const int lit[] = {2, 4, 4, 5};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lit_rows(shots[static_cast<std::size_t>(i)]), std::vector<int>{lit[i]}) << i;
        EXPECT_FALSE(shows(shots[static_cast<std::size_t>(i)], "Directory is empty.")) << i;
        EXPECT_EQ(row(shots[static_cast<std::size_t>(i)], 0), "  Directory  Refresh!") << i;
    }
    EXPECT_TRUE(shows(shots[4], "Directory is empty."));
    EXPECT_EQ(row(shots[5], 0), "  File  Sort  Refresh!");
    EXPECT_TRUE(shows(shots[5], "X.TXT"));
    EXPECT_EQ(scenario.machine.speaker.beeps, 0);
}

TEST_F(TreeScreenTest, NoScrollBarWhileTheTreeFitsTheWindow) {
    for (int i = 0; i < 21; ++i) std::filesystem::create_directory(c("d" + std::to_string(100 + i)));
    shoot().press(keys::escape);
    browse();
    std::string column;
    for (int r = 1; r <= 24; ++r) column += static_cast<char>(shots.at(0).at(r, 79).ch);
    EXPECT_EQ(column, std::string(24, ' ')); // 22 directories fill the 22 rows exactly
}

TEST_F(TreeScreenTest, QuitByEscOrByTheMenuClearsTheScreenAndGivesNothing) {
    make_dirs({"a"});
    const std::vector<std::vector<KeyEvent>> ways{
        {keys::escape}, {keys::ch('/'), keys::ch('q')}, {keys::alt('d'), keys::down, keys::enter}};
    for (const auto& way : ways) {
        for (const KeyEvent& k : way) keys().press(k);
        EXPECT_EQ(browse(), std::nullopt);
        EXPECT_TRUE(keys().empty());
        for (int r = 0; r < 25; ++r) EXPECT_EQ(row(r), "") << r;
        EXPECT_EQ(attr(0, 0), 0x07);
        EXPECT_FALSE(video().cursor_visible);
        EXPECT_TRUE(kit->keypad_grey_keys);
        EXPECT_FALSE(kit->popup_shadow);
    }
}

TEST_F(TreeScreenTest, RefreshReadsTheTreeAgainAndStartsAtTheRoot) {
    make_dirs({"a"});
    keys().press(keys::down).then([&] { std::filesystem::create_directory(c("b")); });
    keys().press(keys::alt('r')); // Alt+R refreshes at once
    shoot().press(keys::escape);
    browse();
    const Video& v = shots.at(0);
    EXPECT_EQ(row(v, 2), "   \\");
    EXPECT_EQ(row(v, 3), "   ├──A");
    EXPECT_EQ(row(v, 4), "   └──B");
    EXPECT_EQ(lit_rows(v), std::vector<int>{2});
}

TEST_F(TreeScreenTest, ABreakWhileTheBrowserIsOpenEndsTheProgramAtTheNextScan) {
    make_dirs({"a"});
    // Refresh! through the bar: keypad plus opens it, Right moves to Refresh!, Enter takes it.
    keys().fire_break().press(keys::keypad_plus).press(keys::right).press(keys::enter);
    shoot().press(keys::enter);
    start();
    EXPECT_EQ(ended_with([&] { browse_for_file(*kit, state); }), 1);
    ASSERT_EQ(shots.size(), 1u);
    bool shown = false;
    for (int r = 0; r < 25; ++r) shown |= row(shots[0], r).find("Break Key Detected -- Exiting Program") != std::string::npos;
    EXPECT_TRUE(shown);
    EXPECT_EQ(state.break_latch, 1);
    for (int r = 0; r < 25; ++r) EXPECT_EQ(row(r), "") << r;
}

TEST_F(TreeScreenTest, OtherKeysBeep) {
    make_dirs({"a"});
    keys().press(keys::ch('x')).press(keys::ch('+')).press(keys::escape);
    browse();
    EXPECT_EQ(scenario.machine.speaker.beeps, 2);
}

// The figures of fixed drive sizes are checked in statistics_test; this is a real drive: a
// file system of 4 MiB of its own, mounted as the drive, of which one 4 KiB block is in use.
TEST_F(TreeScreenTest, DiskStatisticsOfARealDriveAndTheTreeBackAfterwards) {
    ScratchMount drive(c(), "size=4m");
    if (!drive.mounted) GTEST_SKIP() << drive.reason;
    make_dirs({"a", "b/c"});
    make_file("b/one-block.txt", "x");
    keys().press(keys::alt('d')).press(keys::ch('s'));
    shoot().press(keys::enter);
    shoot().press(keys::escape);
    browse();
    ASSERT_EQ(shots.size(), 2u);
    const Video& v = shots[0];
    EXPECT_NE(row(v, 8).find(" Drive C: "), std::string::npos) << row(v, 8);
    EXPECT_EQ(text_at(v, 8, 22, 1), "╒") << "the popup's corner at row 8, column 22";
    EXPECT_EQ(text_at(v, 16, 22, 1), "╘");
    EXPECT_EQ(text(v, 10, 24, 20), "4 Directories");
    // 4 MiB in all, one block of 4096 bytes in use: 99.9% free, so 1% used; 4,190,208 bytes
    // are 3 MiB and 1,044,480 bytes over, whose tenths (10 by 100,000) show as 9.
    EXPECT_EQ(text(v, 12, 24, 29), "Total:   4194304 bytes (4.0M)");
    EXPECT_EQ(text(v, 13, 24, 29), "Free:    4190208 bytes (3.9M)");
    EXPECT_EQ(text(v, 14, 24, 16), "Percent used:  1");
    // Dismissed: the tree is back as it was.
    EXPECT_EQ(row(shots[1], 3), "   ├──A");
    EXPECT_EQ(text(shots[1], 10, 22, 30), "");
}

} // namespace
} // namespace quorel::test
