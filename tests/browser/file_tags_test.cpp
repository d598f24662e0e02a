// SPDX-License-Identifier: MIT
// Tagging files in the file list: Insert, the marks, the count on the bottom frame, what Enter
// picks with tags, and the tags a re-read or another directory drops.
#include "browser/file_tags.h"
#include "browser/size_units.h"
#include "browser_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quorel::test {
namespace {

// The file window: screen rows 3 to 21, columns 28 to 74; the mark column 29, lines from
// column 30 on rows 4 to 20.
constexpr int first_line = 4, bottom_frame = 21, mark_col = 29, line_col = 30;
// Text attributes with the background in the high half. The tests expect the first on the mark and
// on the count in the frame; lit_row searches for the second to find the highlighted line.
constexpr std::uint8_t list_bright = 0x71, list_highlight = 0x1F;
const KeyEvent insert = keys::extended(82);
// All 47 cells of the frame. Comparing the whole row also catches remains of an earlier count.
const std::string plain_bottom = "╘═════════════════════════════════════════════╛";

class FileTagsTest : public BrowserTest {
protected:
    // The sizes differ so much that a byte total tells which files are tagged: 235,567 can only be
    // A and B, with or without the empty D. Sorting by size moves D to the front.
    void SetUp() override {
        make_dirs({"work", "other"});
        make_file("work/a.txt", std::string(1000, 'a'));
        make_file("work/b.txt", std::string(234'567, 'b'));
        make_file("work/c.txt", std::string(1'000'000, 'c'));
        make_file("work/d.txt", "");
        make_file("other/o.txt");
    }
    // Opens the file list of the tree's line `line` (1 \OTHER, 2 \WORK).
    void open_list(int line) { keys().press(keys::down, line).press(keys::enter); }
    static std::string marks(const Video& v, int lines) {
        std::string out;
        for (int r = first_line; r < first_line + lines; ++r) out += text_at(v, r, mark_col, 1) == "♦" ? '*' : '.';
        return out;
    }
    static std::string bottom(const Video& v) { return text_at(v, bottom_frame, 28, 47); }
    // Gives the screen row of the first line in the highlight attribute, or -1 when no line has
    // it, so a lost highlight fails the comparison with a row.
    static int lit_row(const Video& v) {
        for (int r = first_line; r <= 20; ++r)
            if (v.at(r, line_col).attr == list_highlight) return r;
        return -1;
    }
    // Starts the kit only if the test has not done so. A test can therefore set up the mouse
    // first, or browse several times with the same kit and state.
    std::optional<std::vector<std::string>> browse_all() {
        if (!kit) start();
        return browse_for_files(*kit, state);
    }
};

TEST_F(FileTagsTest, InsertTogglesTheMarkMovesDownAndCountsOnTheBottomFrame) {
    // Keys and shots are only queued here; browse() plays them in this order. Each shoot() stands
    // before the key that follows it, so it shows the screen that the earlier keys left.
    open_list(2);
    shoot().press(insert);
    shoot().press(insert).press(insert); // A, B and C tagged, the highlight on D
    shoot().press(keys::up).press(insert); // C untagged again, the highlight back on D
    shoot().press(keys::escape).press(keys::escape);
    browse();
    ASSERT_EQ(shots.size(), 4u);
    EXPECT_EQ(marks(shots[0], 4), "....");
    EXPECT_EQ(bottom(shots[0]), plain_bottom);
    EXPECT_EQ(marks(shots[1], 4), "*...");
    EXPECT_EQ(lit_row(shots[1]), first_line + 1);
    // The summary and a blank on either side take 23 of the 45 cells between the corners, which
    // leaves eleven bars left and right.
    EXPECT_EQ(bottom(shots[1]), "╘═══════════ 1 tagged, 1,000 bytes ═══════════╛");
    // Column 40 is the blank before the count: the corner is at 28 and the eleven bars fill 29 to
    // 39. The bright attribute covers that blank too.
    EXPECT_EQ(shots[1].at(bottom_frame, 40).attr, list_bright);
    EXPECT_EQ(shots[1].at(first_line, mark_col).attr, list_bright);
    EXPECT_EQ(marks(shots[2], 4), "***.");
    EXPECT_EQ(lit_row(shots[2]), first_line + 3);
    EXPECT_EQ(bottom(shots[2]), "╘═════════ 3 tagged, 1,235,567 bytes ═════════╛");
    EXPECT_EQ(marks(shots[3], 4), "**..");
    EXPECT_EQ(lit_row(shots[3]), first_line + 3);
    EXPECT_EQ(bottom(shots[3]), "╘══════════ 2 tagged, 235,567 bytes ══════════╛");
}

TEST_F(FileTagsTest, EnterPicksEveryTaggedFileInListOrderAndWithoutTagsTheHighlightedOne) {
    // In the second case B and C are tagged before A, yet the files come back in list order. In
    // the third the second Insert removes the tag of A and moves on to B, so Enter falls back to
    // the highlighted B.
    const struct {
        const char* what;
        std::vector<KeyEvent> keys;
        std::vector<std::string> picked;
    } cases[] = {
        {"no tag", {keys::down, keys::down}, {"\\WORK\\C.TXT"}},
        {"three tags, the highlight elsewhere", {keys::down, insert, insert, keys::up, keys::up, keys::up, insert, keys::down},
         {"\\WORK\\A.TXT", "\\WORK\\B.TXT", "\\WORK\\C.TXT"}},
        {"a tag put on and taken off again", {insert, keys::up, insert}, {"\\WORK\\B.TXT"}},
        {"the last line tagged: the highlight stays", {keys::end, insert, insert}, {"\\WORK\\D.TXT"}},
    };
    // One kit and one state serve all the cases, so they also show that a pick leaves no tags
    // behind: the third case would otherwise return more than B.
    start();
    for (const auto& c : cases) {
        open_list(2);
        for (const KeyEvent& k : c.keys) keys().press(k);
        keys().press(keys::enter);
        EXPECT_EQ(browse_all(), c.picked) << c.what;
        // A key left in the queue would be played into the next case and move its highlight.
        EXPECT_TRUE(keys().empty()) << c.what;
    }
}

TEST_F(FileTagsTest, SpaceAndClicksTagNothing) {
    start();
    mouse_on(*kit);
    open_list(2);
    // Space comes while A is highlighted and the click lands on the second line, so a tag from
    // either would show in a different row.
    keys().press(keys::space).press(keys::click(first_line + 1, 40));
    shoot().press(keys::enter);
    const auto picked = browse_all();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(marks(shots[0], 4), "....");
    EXPECT_EQ(bottom(shots[0]), plain_bottom);
    EXPECT_EQ(lit_row(shots[0]), first_line + 1) << "the click moved the highlight as before";
    EXPECT_EQ(scenario.machine.speaker.beeps, 1) << "Space beeps as before";
    EXPECT_EQ(picked, (std::vector<std::string>{"\\WORK\\B.TXT"}));
}

TEST_F(FileTagsTest, AReReadKeepsTheTagsOfTheFilesItStillFindsAndDropsTheOthers) {
    open_list(2);
    keys().press(insert, 3); // A, B and C
    // The file is removed when the queue reaches this step, with the list open and B already
    // tagged. Removing it directly in the test body would take it away before the list was first
    // read.
    keys().then([&] { std::filesystem::remove(c("work/b.txt")); }).press(keys::alt('r'));
    shoot().press(keys::alt('s')).press(keys::ch('s')); // by Size: D, A, C
    shoot().press(keys::escape).press(keys::escape);
    browse();
    ASSERT_EQ(shots.size(), 2u);
    // Three files remain, so the fourth row is empty and reads as a dot.
    EXPECT_EQ(marks(shots[0], 4), "**..") << "A and C keep their tags, B is gone";
    EXPECT_EQ(bottom(shots[0]), "╘═════════ 2 tagged, 1,001,000 bytes ═════════╛");
    EXPECT_EQ(marks(shots[1], 4), ".**.") << "a new order keeps the tags";
    EXPECT_EQ(bottom(shots[1]), bottom(shots[0]));
}

TEST_F(FileTagsTest, AnotherDirectoryDropsTheTags) {
    open_list(2);
    keys().press(insert, 2).press(keys::escape); // back to the tree, the highlight on \WORK
    // Opening \OTHER is what drops the tags. The key after it moves down from \OTHER to \WORK,
    // because leaving a list returns to its directory in the tree.
    keys().press(keys::up).press(keys::enter).press(keys::escape); // \OTHER and back
    keys().press(keys::down).press(keys::enter);
    shoot().press(keys::enter);
    const auto picked = browse_all();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(marks(shots[0], 4), "....");
    EXPECT_EQ(bottom(shots[0]), plain_bottom);
    // With no tags left, Enter gives the highlighted file, and the reopened list starts on its
    // first line.
    EXPECT_EQ(picked, (std::vector<std::string>{"\\WORK\\A.TXT"}));
}

TEST(FileTagTotals, DigitsAreGroupedByThousands) {
    const struct {
        std::uint64_t value;
        const char* text;
    } cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {1'234'567, "1,234,567"}, {100'000, "100,000"},
                 {18'446'744'073'709'551'615ull, "18,446,744,073,709,551,615"}};
    for (const auto& c : cases) EXPECT_EQ(grouped_digits(c.value), c.text);
    EXPECT_EQ(tag_summary(TagTotals{3, 1'234'567}), "3 tagged, 1,234,567 bytes");
}

} // namespace
} // namespace quorel::test
