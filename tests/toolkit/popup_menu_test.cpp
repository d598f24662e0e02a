// SPDX-License-Identifier: MIT
#include "kit_fixture.h"

namespace quorel::test {
namespace {

// Drives the popup menu by queueing keys and clicks first and then calling run_popup_menu, which
// takes them from the queue and returns an item's number, 0 for a cancel, or a key code for left
// and right. The menu wipes itself off the screen before it returns, so a test of its looks queues
// a snapshot between the keys and reads that copy afterwards. Events therefore have to be queued
// before the call. The entry with a null label ends a list.
const MenuItem main_menu[] = {
    {"Download", 10}, {"Upload", 11}, {"Shell to system", 12}, {"Change paths", 13}, {"Exit", 14}, {nullptr, 0},
};

struct PopupMenu : KitFixture {
    // The colours go in after the base set-up so that nothing there can replace them. Their order
    // is text, highlight, bright, border, and the drawing test checks these same numbers.
    void SetUp() override {
        KitFixture::SetUp();
        set_colors(kit, class_menu, 112, 31, 113, 112);
    }
};

struct KeyCase {
    const char* name;
    std::vector<KeyEvent> keys;
    int expected;
};

TEST_F(PopupMenu, KeysAndClicksChooseAnItem) {
    // Hot letters choose at once, without enter. The box spans rows 9 to 15 and columns 27 to 45,
    // so the click at row 12 hits the third item.
    const KeyCase cases[] = {
        {"enter on the first", {keys::enter}, 10},
        {"down, enter", {keys::down, keys::enter}, 11},
        {"up wraps to the last", {keys::up, keys::enter}, 14},
        {"down wraps to the first", {keys::down, keys::down, keys::down, keys::down, keys::down, keys::enter}, 10},
        {"end, home", {keys::end, keys::home, keys::enter}, 10},
        {"hot letter", {keys::ch('u')}, 11},
        {"hot letter in capitals", {keys::ch('E')}, 14},
        {"hot letter whatever is highlighted", {keys::down, keys::down, keys::ch('c')}, 13},
        {"escape", {keys::escape}, 0},
        {"right click", {keys::click(11, 30, 2)}, 0},
        {"left arrow", {keys::left}, key::left},
        {"right arrow", {keys::right}, key::right},
        {"keys without a meaning", {keys::ch('q'), keys::page_down, keys::enter}, 14},
        {"click on an item", {keys::click(12, 31)}, 12},
        {"click beside the menu", {keys::click(2, 2), keys::click(9, 30), keys::enter}, 10},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const KeyEvent& k : c.keys) keys.press(k);
        const Video before = video;
        EXPECT_EQ(run_popup_menu(kit, 9, 27, main_menu), c.expected);
        // An empty queue shows that the menu did not end early: stopping at the click at (2, 2)
        // would leave events over for the next case.
        EXPECT_TRUE(keys.empty());
        EXPECT_TRUE(video.cells == before.cells);
        EXPECT_EQ(kit.current, 0);
    }
}

TEST_F(PopupMenu, DrawsAFramedShadowedBoxWithHotLettersAndTheHighlight) {
    Video shown;
    keys.press(keys::down);
    snapshot(shown).press(keys::escape);
    video.cursor_row = 21;
    video.cursor_col = 3;
    const Video before = video;
    run_popup_menu(kit, 9, 27, main_menu);
    EXPECT_EQ(video.cursor_row, 21); // the menu leaves the cursor where it was
    EXPECT_EQ(video.cursor_col, 3);

    EXPECT_EQ(text_at(shown, 9, 27, 19), "╒" + repeat("═", 17) + "╕");
    EXPECT_EQ(text_at(shown, 10, 27, 19), "│ Download        │");
    EXPECT_EQ(text_at(shown, 11, 27, 19), "│ Upload          │");
    EXPECT_EQ(text_at(shown, 12, 27, 19), "│ Shell to system │");
    EXPECT_EQ(text_at(shown, 14, 27, 19), "│ Exit            │");
    EXPECT_EQ(text_at(shown, 15, 27, 19), "╘" + repeat("═", 17) + "╛");
    // Hot letters bright, the selected line highlighted all through.
    EXPECT_EQ(shown.at(10, 29).attr, 113);
    EXPECT_TRUE(attr_run(shown, 10, 30, 15, 112));
    EXPECT_TRUE(attr_run(shown, 11, 28, 17, 31));
    EXPECT_EQ(shown.at(12, 29).attr, 113);
    EXPECT_EQ(shown.at(9, 27).attr, 112);
    // The box ends at row 15 and starts at column 27, so the shadow begins one row down and two
    // columns in.
    EXPECT_EQ(shown.at(16, 29), (Cell{before.at(16, 29).ch, 0x08}));
    EXPECT_EQ(shown.at(10, 46), (Cell{before.at(10, 46).ch, 0x08}));
}

TEST_F(PopupMenu, IsPlacedRelativeToTheCurrentWindow) {
    const int id = create_window(kit, 2, 10, 20, 70);
    select_window(kit, id);
    Video shown;
    snapshot(shown).press(keys::escape);
    run_popup_menu(kit, 1, 1, main_menu);
    EXPECT_EQ(text_at(shown, 3, 11, 3), "╒══");
    EXPECT_EQ(text_at(shown, 4, 11, 10), "│ Download");
    EXPECT_EQ(kit.current, id);
}

TEST_F(PopupMenu, SeparatorsAndDisabledItemsAreSkippedAndCheckMarksShown) {
    // An empty label is a separator and a negative number disables an item. menu_checked is a flag
    // or-ed into the number and taken off before it is returned, so Gamma yields 3.
    const MenuItem items[] = {
        {"Alpha", 1}, {"", 0}, {"Beta", -5}, {"Gamma", 3 | menu_checked}, {nullptr, 0},
    };
    Video shown;
    keys.press(keys::down);
    snapshot(shown).press(keys::enter);
    EXPECT_EQ(run_popup_menu(kit, 2, 2, items), 3);
    EXPECT_EQ(text_at(shown, 4, 2, 9), "├───────┤");
    EXPECT_EQ(text_at(shown, 5, 2, 9), "│ Beta  │");
    EXPECT_EQ(text_at(shown, 6, 2, 9), "│√Gamma │");
    EXPECT_EQ(shown.at(5, 4).attr, kit.menu_colors.text); // no hot letter on a disabled item
    EXPECT_TRUE(attr_run(shown, 6, 3, 7, kit.menu_colors.highlight));

    keys.type("b").press(keys::up).press(keys::enter); // Beta's letter does nothing; up wraps over it
    EXPECT_EQ(run_popup_menu(kit, 2, 2, items), 3);
    keys.press(keys::click(5, 5)).press(keys::click(4, 5)).press(keys::click(6, 5));
    EXPECT_EQ(run_popup_menu(kit, 2, 2, items), 3);
}

TEST_F(PopupMenu, AMenuNearTheEdgeIsMovedOntoTheScreen) {
    Video shown;
    snapshot(shown).press(keys::escape);
    // Row 24 and column 79 are the last on the screen. Keeping one row and two columns for the
    // shadow puts the bottom right corner at (23, 77) and the top left at (17, 59).
    run_popup_menu(kit, 22, 70, main_menu);
    // Seven rows and nineteen columns, with room for the shadow.
    EXPECT_EQ(text_at(shown, 17, 59, 1), "╒");
    EXPECT_EQ(text_at(shown, 23, 77, 1), "╛");
    EXPECT_EQ(shown.at(24, 79).attr, 0x08);
}

} // namespace
} // namespace quorel::test
