// SPDX-License-Identifier: MIT
#include "kit_fixture.h"

namespace quorel::test {
namespace {

// The numbers are the ids that run_menu_bar returns. An entry without a pull-down has an id of its
// own, as Refresh! has 50; the others hold 0 there. Attributes has a cascade, so choosing it opens
// the cascade and does not return 14.
MenuBar file_bar() {
    return {
        {"File",
         {{"Delete", 12},
          {"Copy", 13},
          {"Attributes", 14, 0, {{"toggle Archive", 101}, {"toggle Read-Only", 102}, {"toggle Hidden/System", 103}}},
          {"Statistics", 15}},
         0},
        {"Sort",
         {{"by Name", 21}, {"by Extension", 22}, {"by Size", 23}, {"by Date", 24}, {"Reverse Sort", 25}},
         0},
        {"Refresh!", {}, 50},
    };
}

// Quit has key::escape as its accelerator. The "(Esc)" in its label is text for the user.
MenuBar directory_bar() {
    return {
        {"Directory", {{"Statistics", 12}, {"Quit             (Esc)", 13, key::escape}}, 0},
        {"Refresh!", {}, 30},
    };
}

// The order matters: an exit key returns minus its place in the list counted from 1, so keypad
// plus gives -2 and slash -3. Escape closes the bar with 0 and Enter chooses an item, although
// both are in the list.
const std::vector<int> menu_exit_keys{key::escape, key::keypad_plus, key::slash, key::enter, 0};
constexpr std::uint8_t bar_text = 112, bar_lit = 31, bar_bright = 113;

// The base SetUp must run first, because it fills the screen with the pattern that the bar is then
// drawn over. Keypad plus has to be kept apart from the other plus, or it would arrive as '+' and
// not match its exit key.
struct MenuBarTest : KitFixture {
    void SetUp() override {
        KitFixture::SetUp();
        kit.keypad_grey_keys = true;
        draw_menu_bar(kit, bar, bar_text, bar_bright);
    }
    int run(int entry) { return run_menu_bar(kit, bar, entry, menu_exit_keys, bar_text, bar_lit, bar_bright); }
    MenuBar bar = file_bar();
};

// Entries are counted from 1. The expected value is the id chosen, 0 when the bar was closed, or a
// negative number for an exit key.
struct BarCase {
    const char* name;
    int entry;
    std::vector<KeyEvent> keys;
    int expected;
};

TEST_F(MenuBarTest, KeysAndClicksChooseItemsEntriesAndCascades) {
    // A letter goes to the open pull-down first: s under File is Statistics, 15. After a left to
    // Refresh!, which has no pull-down, s moves to the Sort entry and Enter gives 21. Refresh!
    // needs Enter when reached by an arrow, but is chosen at once by Alt, by a click or as the
    // starting entry. Items begin at row 2, below the bar and the frame, so a click on row 3 is
    // Copy. The cascade's items are on rows 4 to 6, and row 6 is Hidden/System.
    const BarCase cases[] = {
        {"enter on the first item", 1, {keys::enter}, 12},
        {"down, enter", 1, {keys::down, keys::enter}, 13},
        {"up wraps to the last item", 1, {keys::up, keys::enter}, 15},
        {"enter on a cascade item opens it", 1, {keys::down, keys::down, keys::enter, keys::enter}, 101},
        {"down in the cascade", 1, {keys::down, keys::down, keys::enter, keys::down, keys::enter}, 102},
        {"hot letters open the cascade and choose in it", 1, {keys::ch('a'), keys::ch('H')}, 103},
        {"hot letter of an item", 1, {keys::ch('s')}, 15},
        {"escape closes the pull-down", 1, {keys::escape}, 0},
        {"escape closes the cascade first", 1, {keys::ch('a'), keys::escape, keys::escape}, 0},
        {"after the cascade the pull-down goes on", 1, {keys::ch('a'), keys::escape, keys::down, keys::enter}, 15},
        {"right to the next entry", 1, {keys::right, keys::enter}, 21},
        {"right to an entry without pull-down", 1, {keys::right, keys::right, keys::enter}, 50},
        {"left wraps to the last entry", 1, {keys::left, keys::enter}, 50},
        {"right wraps to the first entry", 1, {keys::right, keys::right, keys::right, keys::enter}, 12},
        {"right from inside a cascade", 1, {keys::ch('a'), keys::right, keys::ch('r')}, 25},
        {"right on an item with a cascade opens it", 1, {keys::down, keys::down, keys::right, keys::down, keys::enter}, 102},
        {"right on an item without a cascade moves on", 1, {keys::down, keys::right, keys::enter}, 21},
        {"left in a cascade goes back to its pull-down", 1, {keys::ch('a'), keys::left, keys::down, keys::enter}, 15},
        {"left in a cascade closes only the cascade", 1, {keys::ch('a'), keys::left, keys::escape}, 0},
        {"left in a pull-down moves to the entry before", 2, {keys::left, keys::enter}, 12},
        {"starting on the second entry", 2, {keys::down, keys::enter}, 22},
        {"starting on an entry without pull-down chooses it", 3, {}, 50},
        {"alt letter moves to its entry", 1, {keys::alt('S'), keys::enter}, 21},
        {"alt letter of an entry without pull-down", 1, {keys::alt('R')}, 50},
        {"letter of an entry when no pull-down is open", 1, {keys::left, keys::ch('s'), keys::enter}, 21},
        {"slash is an exit key", 1, {keys::ch('/')}, -3},
        {"keypad plus is an exit key", 2, {keys::keypad_plus}, -2},
        {"exit keys also close a cascade", 1, {keys::ch('a'), keys::ch('/')}, -3},
        {"keys without a meaning", 1, {keys::ch('q'), keys::ch('9'), keys::enter}, 12},
        {"click on an entry", 1, {keys::click(0, 8), keys::enter}, 21},
        {"click on an entry without pull-down", 1, {keys::click(0, 15)}, 50},
        {"click on an item", 1, {keys::click(3, 4)}, 13},
        {"click on a cascade item", 1, {keys::ch('a'), keys::click(6, 20)}, 103},
        {"click on a cascade item opens it", 1, {keys::click(4, 4), keys::enter}, 101},
        {"click away closes the bar", 1, {keys::click(20, 40)}, 0},
        {"right click is escape", 1, {keys::click(3, 4, 2)}, 0},
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const KeyEvent& k : c.keys) keys.press(k);
        const Video before = video;
        EXPECT_EQ(run(c.entry), c.expected);
        EXPECT_TRUE(keys.empty());
        EXPECT_TRUE(video.cells == before.cells);
        // Window 0 must be current again, however many pull-downs and cascades were open when the
        // bar ended.
        EXPECT_EQ(kit.current, 0);
    }
}

// An entry takes its name and a blank on either side, starting at column 1: File 1 to 6, Sort 7 to
// 12, Refresh! 13 to 22. The hot letters are therefore at 2, 8 and 14.
TEST_F(MenuBarTest, DrawsTheBarWithHotLetters) {
    EXPECT_EQ(row_text(video, 0), "  File  Sort  Refresh! " + std::string(57, ' '));
    EXPECT_TRUE(attr_run(video, 0, 0, 2, bar_text));
    EXPECT_EQ(video.at(0, 2).attr, bar_bright);
    EXPECT_TRUE(attr_run(video, 0, 3, 5, bar_text));
    EXPECT_EQ(video.at(0, 8).attr, bar_bright);
    EXPECT_EQ(video.at(0, 14).attr, bar_bright);
    EXPECT_TRUE(attr_run(video, 0, 15, 65, bar_text));
}

TEST_F(MenuBarTest, PullDownShowsCheckMarksAndCascadeArrows) {
    check_menu_item(bar, 21, true);
    check_menu_item(bar, 25, true);
    const Video before = video;
    Video sort, file, cascade;
    // One run gives three pictures: the Sort pull-down it starts with, File after the left, and
    // the cascade that a opens. The two escapes then close the cascade and the pull-down, which
    // gives 0.
    snapshot(sort).press(keys::left);
    snapshot(file).type("a");
    snapshot(cascade).press(keys::escape).press(keys::escape);
    EXPECT_EQ(run(2), 0);

    EXPECT_EQ(text_at(sort, 0, 0, 24), "  File  Sort  Refresh!  ");
    EXPECT_TRUE(attr_run(sort, 0, 7, 6, bar_lit));
    // The pull-down starts at the left edge of its lit entry. Twelve letters, a column for the
    // check mark, a blank and the frame make it 16 wide.
    EXPECT_EQ(text_at(sort, 1, 7, 16), "╒" + repeat("═", 14) + "╕");
    EXPECT_EQ(text_at(sort, 2, 7, 16), "│√by Name      │");
    EXPECT_EQ(text_at(sort, 3, 7, 16), "│ by Extension │");
    EXPECT_EQ(text_at(sort, 6, 7, 16), "│√Reverse Sort │");
    EXPECT_EQ(text_at(sort, 7, 7, 16), "╘" + repeat("═", 14) + "╛");
    EXPECT_TRUE(attr_run(sort, 2, 8, 14, bar_lit));
    // The hot letter need not come first in the label; here it is the capital behind "by ".
    EXPECT_EQ(sort.at(3, 12).attr, bar_bright); // E of by Extension
    EXPECT_EQ(sort.at(8, 10).attr, 0x08);

    EXPECT_TRUE(attr_run(file, 0, 1, 6, bar_lit));
    // The arrow takes the blank behind the longest label, so it does not widen the pull-down.
    EXPECT_EQ(text_at(file, 4, 1, 14), "│ Attributes►│");
    // File covers columns 1 to 14 and Sort covered 7 to 22, so these eight columns belonged to
    // Sort alone.
    EXPECT_EQ(text_at(file, 2, 15, 8), text_at(before, 2, 15, 8)); // the Sort pull-down is gone

    // The item that opened the cascade stays lit. The cascade's frame starts one row higher, at
    // row 3, so that its first item is level with that item.
    EXPECT_TRUE(attr_run(cascade, 4, 2, 12, bar_lit));
    EXPECT_EQ(text_at(cascade, 3, 15, 24), "╒" + repeat("═", 22) + "╕");
    EXPECT_EQ(text_at(cascade, 4, 15, 24), "│ toggle Archive       │");
    EXPECT_EQ(text_at(cascade, 6, 15, 24), "│ toggle Hidden/System │");
    EXPECT_TRUE(attr_run(cascade, 4, 16, 22, bar_lit));
    EXPECT_EQ(cascade.at(5, 24).attr, bar_bright); // R of Read-Only
}

TEST(MenuBarTables, AltKeysAcceleratorsAndCheckMarks) {
    MenuBar files = file_bar();
    const MenuBar tree = directory_bar();
    // An entry number counted from 1, or 0 when no entry has the letter. The letter without Alt
    // does not count.
    EXPECT_EQ(menu_bar_alt_key(files, key::alt('f')), 1);
    EXPECT_EQ(menu_bar_alt_key(files, key::alt('S')), 2);
    EXPECT_EQ(menu_bar_alt_key(files, key::alt('r')), 3);
    EXPECT_EQ(menu_bar_alt_key(files, key::alt('x')), 0);
    EXPECT_EQ(menu_bar_alt_key(files, 'f'), 0);
    EXPECT_EQ(menu_bar_alt_key(tree, key::alt('D')), 1);

    EXPECT_EQ(menu_bar_accelerator(tree, key::escape), 13);
    EXPECT_EQ(menu_bar_accelerator(files, key::escape), 0);
    // Key 0 marks an item without an accelerator, so looking up 0 must not find one.
    EXPECT_EQ(menu_bar_accelerator(tree, 0), 0);
    // The lookup also has to reach into cascades and to entries without a pull-down; these two
    // lines give Read-Only (102) and Refresh! (50) a key to be found by.
    files[0].pull_down[2].cascade[1].key = key::alt('O');
    files[2].key = -63;
    EXPECT_EQ(menu_bar_accelerator(files, key::alt('O')), 102);
    EXPECT_EQ(menu_bar_accelerator(files, -63), 50);

    // Items are found by id at either depth: 102 is in the cascade of Attributes, 23 in the Sort
    // pull-down.
    check_menu_item(files, 102, true);
    check_menu_item(files, 23, true);
    EXPECT_TRUE(files[0].pull_down[2].cascade[1].checked);
    EXPECT_TRUE(files[1].pull_down[2].checked);
    check_menu_item(files, 23, false);
    EXPECT_FALSE(files[1].pull_down[2].checked);
    EXPECT_FALSE(files[1].pull_down[0].checked);
}

} // namespace
} // namespace quorel::test
