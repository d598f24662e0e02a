// SPDX-License-Identifier: MIT
#include "kit_fixture.h"

namespace quorel::test {
namespace {

// The trailing blanks of the last line make it the longest, 19 characters, and so set the box
// width to 23 with the frame and a blank on either side.
const std::vector<std::string> protocols{"A)   ZModem", "B)   CModem", "C)   Kermit", "X) Change paths    "};
const std::vector<int> escape_only{key::escape};

using PickList = KitFixture;

// Lines are counted from 1, both for the starting line and for the result; 0 means that the list
// was left without a choice.
struct KeyCase {
    const char* name;
    int first;
    std::vector<KeyEvent> keys;
    int expected;
};

TEST_F(PickList, LinesAreChosenByEnterHotLetterOrClick) {
    const KeyCase cases[] = {
        {"enter on the first line", 1, {keys::enter}, 1},
        {"starts on the given line", 3, {keys::enter}, 3},
        {"a line number beyond the list starts on the last", 9, {keys::enter}, 4},
        {"hot letter", 1, {keys::ch('B')}, 2},
        {"hot letter in small letters", 1, {keys::ch('x')}, 4},
        {"down then enter", 1, {keys::down, keys::down, keys::enter}, 3},
        {"up wraps to the last", 1, {keys::up, keys::enter}, 4},
        {"down wraps to the first", 4, {keys::down, keys::enter}, 1},
        {"end", 1, {keys::end, keys::enter}, 4},
        {"escape", 2, {keys::escape}, 0},
        {"letters without a line", 1, {keys::ch('q'), keys::ch(')'), keys::enter}, 1},
        {"click on a line", 1, {keys::click(11, 30)}, 2},
        {"click on the frame chooses nothing", 1, {keys::click(9, 30), keys::enter}, 1},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const KeyEvent& k : c.keys) keys.press(k);
        const Video before = video;
        EXPECT_EQ(pick_list(kit, 9, 27, protocols, c.first, escape_only, "Select Protocol"), c.expected);
        EXPECT_TRUE(keys.empty());
        EXPECT_TRUE(video.cells == before.cells);
    }
}

// Unlike the menu bar, the list does not tell which exit key ended it: both give 0.
TEST_F(PickList, ExitKeysEndTheListWithZero) {
    keys.press(keys::keypad_plus);
    // Without this setting keypad plus would come as '+' and not end the list. It can follow the
    // press, which only queues the key.
    kit.keypad_grey_keys = true;
    EXPECT_EQ(pick_list(kit, 5, 5, protocols, 1, {key::keypad_plus, key::slash}, ""), 0);
    keys.type("/");
    EXPECT_EQ(pick_list(kit, 5, 5, protocols, 1, {key::keypad_plus, key::slash}, ""), 0);
}

TEST_F(PickList, ShowsTheTitleOnTheTopFrameAndTheLinesWithHotLetters) {
    Video shown;
    keys.press(keys::down);
    snapshot(shown).press(keys::escape);
    pick_list(kit, 9, 27, protocols, 1, escape_only, "Select Protocol");
    EXPECT_EQ(text_at(shown, 9, 27, 23), "╒══ Select Protocol ══╕");
    EXPECT_EQ(text_at(shown, 10, 27, 23), "│ A)   ZModem         │");
    EXPECT_EQ(text_at(shown, 13, 27, 23), "│ X) Change paths     │");
    EXPECT_EQ(text_at(shown, 14, 27, 23), "╘" + repeat("═", 21) + "╛");
    EXPECT_EQ(shown.at(10, 29).attr, kit.menu_colors.bright);
    EXPECT_TRUE(attr_run(shown, 10, 30, 17, kit.menu_colors.text));
    // The highlight covers the full inner width and takes in the hot letter, which is bright on
    // lines that are not selected.
    EXPECT_TRUE(attr_run(shown, 11, 28, 21, kit.menu_colors.highlight));
}

TEST_F(PickList, IsMovedUpAndLeftToFitAndLongListsScroll) {
    Video shown;
    snapshot(shown).press(keys::escape);
    // Of 25 rows, 6 go to the box and 1 to the shadow, so row 20 becomes 18. Of 80 columns, 23 and
    // 2 are taken, so column 70 becomes 55.
    pick_list(kit, 20, 70, protocols, 1, escape_only, "");
    EXPECT_EQ(text_at(shown, 18, 55, 1), "╒"); // six rows, twenty-three columns, and the shadow
    EXPECT_EQ(text_at(shown, 23, 77, 1), "╛");

    std::vector<std::string> many;
    for (int i = 0; i < 40; ++i) many.push_back("Line " + std::to_string(i + 1));
    keys.press(keys::page_down);
    snapshot(shown).press(keys::end);
    Video at_end;
    snapshot(at_end).press(keys::enter);
    EXPECT_EQ(pick_list(kit, 0, 0, many, 1, escape_only, ""), 40);
    // Twenty-two lines show; a page down from the first is the twenty-third.
    EXPECT_EQ(text_at(shown, 1, 0, 10), "│ Line 2  ");
    EXPECT_EQ(text_at(shown, 22, 0, 10), "│ Line 23 ");
    EXPECT_EQ(text_at(shown, 23, 0, 1), "╘");
    EXPECT_TRUE(attr_run(shown, 22, 1, 9, kit.menu_colors.highlight));
    EXPECT_EQ(text_at(at_end, 22, 0, 10), "│ Line 40 ");
    EXPECT_EQ(text_at(at_end, 1, 0, 10), "│ Line 19 ");
}

} // namespace
} // namespace quorel::test
