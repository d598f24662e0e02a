// SPDX-License-Identifier: MIT
#include "screen_fixture.h"

namespace quorel::test {
namespace {

// Checks read_line, which edits one line at the cursor until Enter or Escape. The keys are queued
// first; afterwards the tests look at the return value, the buffer and the row on screen. The
// field begins where the cursor stands, so from column 40 it has 40 cells, the last of them kept
// for the cursor when the text is long. A test that reads twice on this row moves the cursor back
// in between, because the first read leaves it behind the text.
struct ReadLine : ScreenFixture {
    void SetUp() override {
        setup_screen(screen);
        clear_screen(screen, 0x1F);
        set_cursor(screen, 11, 40);
    }
    // No test expects any of this in a result: read_line has to start from an empty entry, not add
    // to what the buffer held.
    std::string buffer = "left over from before";
};

TEST_F(ReadLine, BackspaceTakesOffTheLastCharacterOnScreenAndInTheBuffer) {
    keys.type("abc").press(keys::backspace).type("d").press(keys::enter);
    EXPECT_NE(read_line(screen, buffer, 14), -1);
    EXPECT_EQ(buffer, "abd");
    EXPECT_EQ(row_text(video, 11), std::string(40, ' ') + "abd" + std::string(37, ' '));
    EXPECT_TRUE(attr_run(video, 11, 40, 3, 14));
    // Column 43 was never written, because d took the cell that Backspace had blanked.
    EXPECT_EQ(video.at(11, 43).attr, 0x1F);
    EXPECT_EQ(video.cursor_col, 43);

    set_cursor(screen, 11, 40);
    keys.type("xyz").press(keys::backspace).press(keys::enter);
    EXPECT_NE(read_line(screen, buffer, 14), -1);
    EXPECT_EQ(buffer, "xy");
    EXPECT_EQ(video.at(11, 42), (Cell{' ', 14})); // Backspace leaves a blank in the echo attribute
    EXPECT_EQ(video.cursor_col, 42);
}

TEST_F(ReadLine, EscapeEndsWithMinusOneAndKeepsWhatWasTyped) {
    keys.type("abc").press(keys::backspace).type("d").press(keys::escape);
    EXPECT_EQ(read_line(screen, buffer, 14), -1);
    EXPECT_EQ(buffer, "abd");
}

TEST_F(ReadLine, BackspaceAtTheStartChangesNothing) {
    const Video before = video;
    keys.press(keys::backspace, 3).press(keys::enter);
    EXPECT_EQ(read_line(screen, buffer, 14), 0);
    EXPECT_EQ(buffer, "");
    EXPECT_TRUE(video.cells == before.cells);
    EXPECT_EQ(video.cursor_col, 40);
}

TEST_F(ReadLine, ExtendedKeysAndOtherCodesAreIgnoredWhole) {
    // The left arrow's scan code is 'K' and Alt+X's is '-': neither may reach the buffer.
    keys.type("a")
        .press(keys::left)
        .press(keys::alt('X'))
        .press(keys::home)
        .press(KeyEvent{9, 15})    // Tab
        .press(KeyEvent{0x82, 0})  // é
        .press(KeyEvent{127, 14})  // Ctrl-Backspace
        .type("b")
        .press(keys::enter);
    EXPECT_EQ(read_line(screen, buffer, 14), 0);
    EXPECT_EQ(buffer, "ab");
    EXPECT_EQ(text_at(video, 11, 40, 3), "ab ");
}

TEST_F(ReadLine, NeverTakesMoreThanItsCapacity) {
    keys.type(std::string(285, 'x')).press(keys::enter);
    EXPECT_EQ(read_line(screen, buffer, 14), 0);
    EXPECT_EQ(buffer, std::string(279, 'x'));
    // 285 typed less 279 kept leaves six keys refused, with one beep each.
    EXPECT_EQ(tm.speaker.beeps, 6);

    // With room for four, e and f are refused, Backspace takes off d, g fills the freed place and
    // h is refused: three beeps.
    keys.type("abcdef").press(keys::backspace).type("gh").press(keys::enter);
    set_cursor(screen, 11, 40);
    tm.speaker.beeps = 0;
    EXPECT_EQ(read_line(screen, buffer, 14, 4), 0);
    EXPECT_EQ(buffer, "abcg");
    EXPECT_EQ(tm.speaker.beeps, 3);
}

TEST_F(ReadLine, ALongEntryScrollsWithinTheRowAndShowsItsTail) {
    std::string typed;
    for (int i = 0; i < 60; ++i) typed += static_cast<char>('A' + i % 26);
    keys.type(typed).press(keys::enter);
    EXPECT_EQ(read_line(screen, buffer, 14), 0);
    EXPECT_EQ(buffer, typed);
    // 40 columns from the start: the last 39 characters and the cursor's cell.
    EXPECT_EQ(row_text(video, 11), std::string(40, ' ') + typed.substr(21) + " ");
    EXPECT_EQ(row_text(video, 12), std::string(80, ' '));
    EXPECT_EQ(video.cursor_row, 11);
    EXPECT_EQ(video.cursor_col, 79);
    EXPECT_TRUE(attr_run(video, 11, 40, 40, 14));
    EXPECT_TRUE(attr_run(video, 11, 0, 40, 0x1F));
}

TEST_F(ReadLine, BackspaceOnALongEntryBringsItsStartBack) {
    const std::string typed(41, 'q');
    // 44 characters less 5 leaves 39, which just fit beside the cursor's cell, so the start of the
    // text is in view again.
    keys.type("abc" + typed).press(keys::backspace, 5).press(keys::enter);
    EXPECT_EQ(read_line(screen, buffer, 14), 0);
    ASSERT_EQ(buffer, "abc" + std::string(36, 'q'));
    EXPECT_EQ(row_text(video, 11), std::string(40, ' ') + buffer + " ");
    EXPECT_EQ(video.cursor_col, 79);

    set_cursor(screen, 11, 40);
    // One Backspace more leaves 38 characters: the cursor is now at column 78 and two blanks
    // follow the text.
    keys.type("abc" + typed).press(keys::backspace, 6).press(keys::enter);
    EXPECT_EQ(read_line(screen, buffer, 14), 0);
    EXPECT_EQ(row_text(video, 11), std::string(40, ' ') + "abc" + std::string(35, 'q') + "  ");
    EXPECT_EQ(video.cursor_col, 78);
}

} // namespace
} // namespace quorel::test
