// SPDX-License-Identifier: MIT
#include "screen_fixture.h"

#include <functional>

namespace quorel::test {
namespace {

// Checks run_choice_menu from the first key to its return value: an item index, -1 for Escape, or
// -2 for a menu that does not fit. Keys are queued on the scripted keyboard first, and the call
// then draws the menu and takes them. Hot keys are matched by position, the first character of the
// string belonging to the first item. The menu is gone when the call returns, so a test that looks
// at it copies the video buffer from a callback placed among the keys.
const std::vector<std::string> speeds{"       9600      ", "      19200      ", "      38400      "};
const std::vector<std::string> not_found{"   Reenter filename   ", "     Change paths     ",
                                         "    Abort transfer    "};

struct ChoiceMenu : ScreenFixture {
    void SetUp() override {
        setup_screen(screen);
        fill_pattern(video);
    }
};

struct KeyCase {
    const char* name;
    std::vector<KeyEvent> keys;
    int expected;
};

// In "913" the digit 1 stands second, so it returns 1, and 9 returns 0. Three times Down goes from
// 0 to 1, to 2 and back to 0. Down before 9 shows that a hot key returns its own item at once,
// whatever is highlighted.
TEST_F(ChoiceMenu, KeysChooseMoveAndWrap) {
    const KeyCase cases[] = {
        {"hot key 1", {keys::ch('1')}, 1},
        {"hot key 3", {keys::ch('3')}, 2},
        {"hot key 9", {keys::ch('9')}, 0},
        {"enter on the first item", {keys::enter}, 0},
        {"escape", {keys::escape}, -1},
        {"down twice", {keys::down, keys::down, keys::enter}, 2},
        {"down past the last wraps to the first", {keys::down, keys::down, keys::down, keys::enter}, 0},
        {"up from the first wraps to the last", {keys::up, keys::enter}, 2},
        {"space moves down", {keys::space, keys::enter}, 1},
        {"keys not listed change nothing", {keys::ch('x'), keys::left, keys::ch('7'), keys::enter}, 0},
        {"a hot key chooses without the highlight", {keys::down, keys::ch('9')}, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const KeyEvent& k : c.keys) keys.press(k);
        EXPECT_EQ(run_choice_menu(screen, speeds, "913", 3, 5, 5), c.expected);
        // A key left over would be taken by the next case, since all the cases share one keyboard.
        EXPECT_TRUE(keys.empty());
        EXPECT_EQ(tm.speaker.beeps, 0);
    }
}

TEST_F(ChoiceMenu, HotKeysTakeEitherCase) {
    for (const char* typed : {"R", "r"}) {
        SCOPED_TRACE(typed);
        // Two Downs put the highlight on the third item, so a result of 0 has to come from the hot
        // key.
        keys.press(keys::down).press(keys::down).type(typed);
        EXPECT_EQ(run_choice_menu(screen, not_found, "rca", 3, 10, 27), 0);
    }
    keys.type("A");
    EXPECT_EQ(run_choice_menu(screen, not_found, "rca", 3, 10, 27), 2);
}

TEST_F(ChoiceMenu, DrawsTheFrameItemsAndBlankColumnThenPutsTheScreenBack) {
    const Video before = video;
    Video shown;
    // The copy is taken after Down has been handled and before Escape closes the menu; after the
    // call only the restored pattern is left.
    keys.press(keys::down).then([&] { shown = video; }).press(keys::escape);
    EXPECT_EQ(run_choice_menu(screen, speeds, "913", 3, 5, 5), -1);
    EXPECT_TRUE(video.cells == before.cells);

    std::string rule;
    for (int i = 0; i < 17; ++i) rule += "═";
    // Items of 17 characters and two sides fill columns 5 to 23; the 20th character read is the
    // blank column, 24.
    EXPECT_EQ(text_at(shown, 5, 5, 20), "╔" + rule + "╗ ");
    EXPECT_EQ(text_at(shown, 6, 5, 20), "║       9600      ║ ");
    EXPECT_EQ(text_at(shown, 7, 5, 20), "║      19200      ║ ");
    EXPECT_EQ(text_at(shown, 8, 5, 20), "║      38400      ║ ");
    EXPECT_EQ(text_at(shown, 9, 5, 20), "╚" + rule + "╝ ");
    // Frame in the box attribute, items in the list attribute, the second one selected.
    EXPECT_TRUE(attr_run(shown, 5, 5, 19, colour_attributes.box));
    EXPECT_TRUE(attr_run(shown, 6, 6, 17, colour_attributes.list));
    EXPECT_TRUE(attr_run(shown, 7, 6, 17, colour_attributes.selection));
    EXPECT_TRUE(attr_run(shown, 8, 6, 17, colour_attributes.list));
    // The blank column keeps its old attributes; the cells around the area are untouched.
    for (int row = 5; row <= 9; ++row) EXPECT_EQ(shown.at(row, 24).attr, before.at(row, 24).attr);
    for (int row = 4; row <= 10; ++row) EXPECT_EQ(shown.at(row, 25), before.at(row, 25));
    for (int col = 5; col <= 24; ++col) {
        EXPECT_EQ(shown.at(4, col), before.at(4, col));
        EXPECT_EQ(shown.at(10, col), before.at(10, col));
    }
    EXPECT_EQ(shown.cursor_row, 7);
    EXPECT_EQ(shown.cursor_col, 6);
}

TEST_F(ChoiceMenu, MonochromeDisplayUsesTheMonochromeAttributes) {
    video.mode = 7;
    // SetUp chose the attributes for the earlier mode, so they have to be chosen again for mode 7.
    setup_screen(screen);
    Video shown;
    keys.then([&] { shown = video; }).press(keys::enter);
    EXPECT_EQ(run_choice_menu(screen, speeds, "913", 3, 5, 5), 0);
    EXPECT_TRUE(attr_run(shown, 6, 6, 17, monochrome_attributes.selection));
    EXPECT_TRUE(attr_run(shown, 7, 6, 17, monochrome_attributes.list));
    EXPECT_TRUE(attr_run(shown, 5, 5, 19, monochrome_attributes.box));
}

struct FitCase {
    const char* name;
    int count;
    int top;
    int left;
    int width;
    int expected;
};

// The frame's last row is top + count + 1 and may be 23 at most; the blank column is left + width
// + 2 and may be 78 at most. With 3 items top 19 gives 23 and top 20 gives 24; with width 17 left
// 59 gives 78 and left 60 gives 79.
TEST_F(ChoiceMenu, AMenuThatDoesNotFitDrawsNothing) {
    const FitCase cases[] = {
        {"frame bottom on row 23 fits", 3, 19, 5, 17, 0},
        {"frame bottom on row 24", 3, 20, 5, 17, -2},
        {"blank column on 78 fits", 3, 5, 59, 17, 0},
        {"blank column on 79", 3, 5, 60, 17, -2},
        {"top above the screen", 1, -1, 5, 5, -2},
        {"top below the screen", 1, 25, 5, 5, -2},
        {"left beyond the screen", 1, 5, 80, 5, -2},
        {"left before the screen", 1, 5, -1, 5, -2},
        {"twenty-two items fit", 22, 0, 0, 5, 0},
        {"twenty-three do not", 23, 0, 0, 5, -2},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> items(static_cast<std::size_t>(c.count), std::string(static_cast<std::size_t>(c.width), 'x'));
        const Video before = video;
        // A menu that fits waits for a key; one that does not has to return without reading any,
        // so nothing is queued for it.
        if (c.expected == 0) keys.press(keys::enter);
        EXPECT_EQ(run_choice_menu(screen, items, "", c.count, c.top, c.left), c.expected);
        EXPECT_TRUE(video.cells == before.cells);
        EXPECT_TRUE(keys.empty());
    }
}

TEST_F(ChoiceMenu, AVideoModeThatIsNotTextEndsTheProgramWithOneBeforeDrawing) {
    const Video before = video;
    // SetUp has already accepted a text mode, so the refusal has to come from run_choice_menu's
    // own check.
    video.mode = 4;
    try {
        run_choice_menu(screen, speeds, "913", 3, 5, 5);
        ADD_FAILURE() << "the menu ran in a graphics mode";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.code, 1);
    }
    EXPECT_TRUE(video.cells == before.cells);
}

TEST_F(ChoiceMenu, MouseClicksAreNotKeys) {
    tm.keyboard.mouse_on = true;
    keys.press(keys::click(7, 10)).press(keys::down).press(keys::enter);
    EXPECT_EQ(run_choice_menu(screen, speeds, "913", 3, 5, 5), 1);
}

} // namespace
} // namespace quorel::test
