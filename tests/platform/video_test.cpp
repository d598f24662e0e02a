// SPDX-License-Identifier: MIT
#include "platform/video.h"
#include "support/test_machine.h"

#include <gtest/gtest.h>

namespace quorel {
namespace {

using test::row_text;

// Checks console output and rectangle scrolling on a Video, then the scripted keyboard that other
// tests type through. The screen tests start from a uniformly filled screen, so a changed cell
// stands out from its neighbours. The keyboard tests share one machine's screen, clock and key
// queue, because key readiness depends on the clock and a failure report quotes the screen.
Video filled(char ch, std::uint8_t attr) {
    Video v;
    for (Cell& c : v.cells) c = Cell{static_cast<std::uint8_t>(ch), attr};
    return v;
}

TEST(ConsoleWrite, TakesTheCellAttributesAndWrapsAtTheRightEdge) {
    Video v = filled(' ', 0x1F);
    v.at(4, 79).attr = 0x4E;
    v.cursor_row = 4;
    // Columns 76 to 79 hold four characters, so "EF" wraps to row 5 and leaves the cursor at
    // column 2.
    v.cursor_col = 76;
    console_write(v, "ABCDEF");
    EXPECT_EQ(row_text(v, 4).substr(76), "ABCD");
    EXPECT_EQ(v.at(4, 79).attr, 0x4E); // the attribute already in the cell stays
    EXPECT_EQ(row_text(v, 5).substr(0, 3), "EF ");
    EXPECT_EQ(v.cursor_row, 5);
    EXPECT_EQ(v.cursor_col, 2);
}

TEST(ConsoleWrite, CarriageReturnLineFeedAndBackspaceMoveTheCursor) {
    Video v = filled(' ', 0x07);
    v.cursor_row = 2;
    v.cursor_col = 10;
    // CR returns to column 0 for 'X', LF drops to row 3 at column 1, and 'Z' then overwrites 'y'
    // there.
    console_write(v, "ab\rX\ny\bZ");
    EXPECT_EQ(v.at(2, 0).ch, 'X');
    EXPECT_EQ(v.at(2, 10).ch, 'a');
    EXPECT_EQ(v.at(3, 1).ch, 'Z'); // LF keeps the column, BS steps back over 'y'
    EXPECT_EQ(v.cursor_row, 3);
    EXPECT_EQ(v.cursor_col, 2);
}

TEST(ConsoleWrite, ScrollsTheScreenAtTheBottomRow) {
    Video v = filled(' ', 0x1F);
    v.at(0, 0).ch = 'T';
    v.at(24, 0).ch = 'B';
    v.cursor_row = 24;
    v.cursor_col = 0;
    console_write(v, "\nnew");
    EXPECT_EQ(v.at(23, 0).ch, 'B');
    EXPECT_EQ(row_text(v, 24).substr(0, 4), "new ");
    EXPECT_NE(v.at(0, 0).ch, 'T');
    EXPECT_EQ(v.at(24, 10).attr, 0x1F);
}

TEST(ScrollUp, ZeroLinesBlanksTheInclusiveRectangleOnly) {
    Video v = filled('x', 0x07);
    // A count of 0 clears the whole rectangle, rows 8 to 11 and columns 12 to 67; the checks below
    // probe one cell beyond each edge.
    scroll_up(v, 0, 8, 12, 11, 67, 0x0F);
    EXPECT_EQ(v.at(8, 12), (Cell{' ', 0x0F}));
    EXPECT_EQ(v.at(11, 67), (Cell{' ', 0x0F}));
    EXPECT_EQ(v.at(7, 12).ch, 'x');
    EXPECT_EQ(v.at(8, 11).ch, 'x');
    EXPECT_EQ(v.at(8, 68).ch, 'x');
    EXPECT_EQ(v.at(12, 67).ch, 'x');
}

TEST(ScrollUpAndDown, MoveTheRowsOfTheRectangleByOneLine) {
    Video v = filled(' ', 0x07);
    for (int r = 0; r < 5; ++r) v.at(r, 3).ch = static_cast<std::uint8_t>('0' + r);
    scroll_up(v, 1, 1, 0, 3, 79, 0x07);
    EXPECT_EQ(std::string({char(v.at(0, 3).ch), char(v.at(1, 3).ch), char(v.at(2, 3).ch),
                           char(v.at(3, 3).ch), char(v.at(4, 3).ch)}),
              "023 4");
    // Rows 1 to 3 hold "23 " by now, so moving down gives " 23"; the '1' scrolled out earlier does
    // not come back.
    scroll_down(v, 1, 1, 0, 3, 79, 0x07);
    EXPECT_EQ(std::string({char(v.at(0, 3).ch), char(v.at(1, 3).ch), char(v.at(2, 3).ch),
                           char(v.at(3, 3).ch), char(v.at(4, 3).ch)}),
              "0 234");
}

TEST(ScriptKeyboard, RunningOutOfKeysFailsWithTheScreen) {
    test::TestMachine m;
    m.video.at(0, 0).ch = 'Q';
    m.keyboard.type("a");
    EXPECT_EQ(m.keyboard.read_key().ascii, 'a');
    try {
        m.keyboard.read_key();
        FAIL() << "no exception";
    } catch (const test::ScriptExhausted& e) {
        // The bar is the border the screen dump puts before column 0, where 'Q' was placed.
        EXPECT_NE(std::string(e.what()).find("|Q"), std::string::npos);
    }
}

TEST(ScriptKeyboard, AWaitHoldsKeysBackUntilTheClockMovesOn) {
    test::TestMachine m;
    m.keyboard.wait_ms(110).type("k");
    EXPECT_FALSE(m.keyboard.key_ready());
    m.clock.sleep_ms(55);
    EXPECT_FALSE(m.keyboard.key_ready());
    m.clock.sleep_ms(55);
    EXPECT_TRUE(m.keyboard.key_ready());
}

TEST(ScriptKeyboard, PollingWithoutLettingTimePassIsCaughtAsABusyLoop) {
    test::TestMachine m;
    // Nothing in the loop sleeps, so the key never comes due and only the exception from key_ready
    // ends the test.
    m.keyboard.wait_ms(1000).type("k");
    EXPECT_THROW(
        {
            while (!m.keyboard.key_ready()) {
            }
        },
        test::ScriptExhausted);
}

} // namespace
} // namespace quorel
