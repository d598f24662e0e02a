// SPDX-License-Identifier: MIT
#include "kit_fixture.h"

namespace quorel::test {
namespace {

using Keys = KitFixture;

// grey_keys_apart is the value kit.keypad_grey_keys gets for the row.
struct KeyCase {
    const char* name;
    KeyEvent event;
    bool grey_keys_apart;
    int expected;
};

// A key with a character gives that character, and one without gives its negated scan code: Alt-R
// has scan code 19 and comes out as -19. The character 0xE0 stands for an extended key when a scan
// code comes with it, and for itself when the scan code is 0. The two plus keys differ in the scan
// code, 78 on the keypad and 13 on the main block.
TEST_F(Keys, GetKeyGivesTheCharacterOrMinusTheScanCode) {
    const KeyCase cases[] = {
        {"letter", keys::ch('a'), false, 'a'},
        {"enter", keys::enter, false, key::enter},
        {"escape", keys::escape, false, key::escape},
        {"up", keys::up, false, key::up},
        {"down", keys::down, false, key::down},
        {"left", keys::left, false, key::left},
        {"right", keys::right, false, key::right},
        {"home", keys::home, false, key::home},
        {"end", keys::end, false, key::end},
        {"page up", keys::page_up, false, key::page_up},
        {"page down", keys::page_down, false, key::page_down},
        {"keypad plus kept with the other plus", keys::keypad_plus, false, '+'},
        {"keypad plus apart", keys::keypad_plus, true, key::keypad_plus},
        {"the other plus stays a plus", KeyEvent{'+', 13}, true, '+'},
        {"alt letter", keys::alt('R'), false, -19},
        {"grey arrow of an enhanced keyboard", KeyEvent{0xE0, 72}, false, key::up},
        {"alpha typed as a character", KeyEvent{0xE0, 0}, false, 0xE0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for every row, so that the setting of one row does not carry over to the next.
        kit.keypad_grey_keys = c.grey_keys_apart;
        keys.press(c.event);
        EXPECT_EQ(get_key(kit), c.expected);
    }
    EXPECT_EQ(key::alt('R'), -19);
    EXPECT_EQ(key::alt('d'), -32);
}

TEST_F(Keys, ClicksGiveTheLeftClickKeyOrEscapeAndAreIgnoredWithTheMouseOff) {
    EXPECT_TRUE(keys.mouse_on);
    keys.press(keys::click(3, 4)).press(keys::click(3, 4, 2));
    EXPECT_EQ(get_key(kit), key::enter);
    EXPECT_EQ(get_key(kit), key::escape);
    kit.left_click_key = key::space;
    keys.press(keys::click(3, 4));
    EXPECT_EQ(get_key(kit), key::space);

    mouse_off(kit);
    EXPECT_FALSE(keys.mouse_on);
    EXPECT_FALSE(kit.mouse);
    EXPECT_TRUE(kit.mouse_ever_on);
    keys.press(keys::click(3, 4)).press(keys::click(3, 4, 2)).type("z");
    // One call swallows both clicks and goes on waiting until the z comes.
    EXPECT_EQ(get_key(kit), 'z');
}

// Three ticks of 55 ms make 165 ms. They pass on the virtual clock, so the test does not really
// wait.
TEST_F(Keys, SoundPlaysForItsTicksThenFallsSilent) {
    sound(kit, 440, 3);
    EXPECT_EQ(tm.speaker.tones, std::vector<int>{440});
    EXPECT_FALSE(tm.speaker.on);
    EXPECT_EQ(tm.clock.slept_ms, 165u);
    error_beep(kit);
    EXPECT_EQ(tm.speaker.beeps, 1);
}

// The break is not handed out as a key: get_key sets the latch on its way and returns the x behind
// it.
TEST_F(Keys, TheBreakTrapSetsTheLatch) {
    volatile int latch = 0;
    trap_break(kit, &latch);
    keys.fire_break().type("x");
    EXPECT_EQ(get_key(kit), 'x');
    EXPECT_EQ(latch, 1);
}

TEST_F(Keys, CursorShownHiddenAndMovedWithinTheCurrentWindow) {
    hide_cursor(kit);
    EXPECT_FALSE(video.cursor_visible);
    // move_cursor counts from the window's upper left corner at row 8, column 22, so (1, 2) lands
    // on screen row 9, column 24. The window must be selected first.
    const int id = create_window(kit, 8, 22, 16, 58);
    select_window(kit, id);
    move_cursor(kit, 1, 2);
    EXPECT_EQ(video.cursor_row, 9);
    EXPECT_EQ(video.cursor_col, 24);
    show_cursor(kit);
    EXPECT_TRUE(video.cursor_visible);
}

} // namespace
} // namespace quorel::test
