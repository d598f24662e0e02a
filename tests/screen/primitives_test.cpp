// SPDX-License-Identifier: MIT
#include "screen_fixture.h"

namespace quorel::test {
namespace {

using Primitives = ScreenFixture;

// Checks the drawing routines on a patterned or blanked buffer, looking at the cells a call writes
// and at those around them. Rectangles are given in three ways: draw_double_box includes its
// bottom row but not its right column, save_and_blank and restore_area leave out both end bounds,
// and scroll_up includes both. The box and the scroll take top, left, bottom, right, but the save
// and restore pair takes top, bottom, left, right. No setup_screen runs before a test here, so the
// box test assigns its attributes itself.
struct ModeCase {
    int mode;
    bool accepted;
    AttributeSet expected;
};

TEST_F(Primitives, SetupScreenChoosesTheAttributeSetOrEndsWithOneAndDrawsNothing) {
    const ModeCase cases[] = {
        {3, true, colour_attributes},  {2, true, colour_attributes}, {7, true, monochrome_attributes},
        {0, false, {}},                {1, false, {}},               {4, false, {}},
        {13, false, {}},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        fill_pattern(video);
        const Video before = video;
        video.mode = c.mode;
        // Overwrites the set left by the previous case: modes 3 and 2 expect the same one, so
        // without this the result of the first could pass for that of the second.
        screen.attr = AttributeSet{1, 2, 3, 4, 5, 6};
        if (c.accepted) {
            setup_screen(screen);
            EXPECT_EQ(screen.attr.normal, c.expected.normal);
            EXPECT_EQ(screen.attr.box, c.expected.box);
            EXPECT_EQ(screen.attr.input, c.expected.input);
            EXPECT_EQ(screen.attr.selection, c.expected.selection);
            EXPECT_EQ(video_mode(screen), c.mode);
        } else {
            try {
                setup_screen(screen);
                ADD_FAILURE() << "the program went on in a mode that is not 80-column text";
            } catch (const ProgramEnd& end) {
                EXPECT_EQ(end.code, 1);
            }
        }
        EXPECT_TRUE(video.cells == before.cells);
    }
}

TEST_F(Primitives, PutTextRunsOnIntoTheNextRowAndNeverPastTheBuffer) {
    // A count of zero lines makes scroll_up blank the whole window, here the full screen.
    scroll_up(screen, 0, 0, 0, 24, 79, 0x07);
    // Columns 75 to 79 take 01234 and the other five characters go on from row 1, column 0, so
    // cell (1, 5) keeps 0x07.
    put_text(screen, 0, 75, "0123456789", 0x1F);
    EXPECT_EQ(row_text(video, 0), std::string(75, ' ') + "01234");
    EXPECT_EQ(row_text(video, 1), "56789" + std::string(75, ' '));
    EXPECT_TRUE(attr_run(video, 0, 75, 5, 0x1F));
    EXPECT_TRUE(attr_run(video, 1, 0, 5, 0x1F));
    EXPECT_EQ(video.at(1, 5).attr, 0x07);
    EXPECT_EQ(video.cursor_row, 0);
    EXPECT_EQ(video.cursor_col, 0); // the cursor does not move

    put_text(screen, 24, 77, "XYZ-beyond", 0x4E); // the last cells of the buffer, nothing after
    EXPECT_EQ(text_at(video, 24, 74, 6), "   XYZ");
    put_char(screen, 12, 40, 0xDB, 0x2A);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(video.at(12, 40), (Cell{0xDB, 0x2A}));
}

TEST_F(Primitives, DoubleBoxTakesTheRightBoundAsExclusive) {
    fill_pattern(video);
    const Video before = video;
    screen.attr = colour_attributes;
    // Columns 20 to 60 make 41 cells: two corners and 39 cells of rule.
    draw_double_box(screen, 10, 20, 12, 61);
    std::string rule;
    for (int i = 0; i < 39; ++i) rule += "═";
    EXPECT_EQ(text_at(video, 10, 20, 41), "╔" + rule + "╗");
    EXPECT_EQ(text_at(video, 12, 20, 41), "╚" + rule + "╝");
    EXPECT_EQ(text_at(video, 11, 20, 1), "║");
    EXPECT_EQ(text_at(video, 11, 60, 1), "║");
    EXPECT_TRUE(attr_run(video, 10, 20, 41, 22));
    EXPECT_TRUE(attr_run(video, 12, 20, 41, 22));
    // The inside and column 61 are untouched.
    for (int col = 21; col < 60; ++col) EXPECT_EQ(video.at(11, col), before.at(11, col));
    for (int row = 10; row <= 12; ++row) EXPECT_EQ(video.at(row, 61), before.at(row, 61));
}

TEST_F(Primitives, SaveAndBlankThenRestoreLeavesTheScreenAsBefore) {
    fill_pattern(video);
    const Video before = video;
    // Starts with three stale bytes, so a call that appended to them would fail the size check.
    std::vector<std::uint8_t> buffer{1, 2, 3};
    save_and_blank(screen, 5, 8, 10, 14, buffer); // rows 5-7, columns 10-13
    ASSERT_EQ(buffer.size(), 2u * 3 * 4);
    // Column by column: (5,10), (6,10), (7,10), (5,11), ...
    EXPECT_EQ(buffer[0], before.at(5, 10).ch);
    EXPECT_EQ(buffer[1], before.at(5, 10).attr);
    EXPECT_EQ(buffer[2], before.at(6, 10).ch);
    // A cell's character stands at 2 * ((col - 10) * 3 + (row - 5)) and its attribute right after
    // it: (5, 11) gives 2 * 3 = 6.
    EXPECT_EQ(buffer[6], before.at(5, 11).ch);
    for (int row = 0; row < screen_rows; ++row)
        for (int col = 0; col < screen_cols; ++col) {
            const bool inside = row >= 5 && row < 8 && col >= 10 && col < 14;
            const Cell expected = inside ? Cell{' ', before.at(row, col).attr} : before.at(row, col);
            ASSERT_EQ(video.at(row, col), expected) << row << "," << col;
        }
    restore_area(screen, 5, 8, 10, 14, buffer);
    EXPECT_TRUE(video.cells == before.cells);
}

TEST_F(Primitives, CursorClearAndScrollGoThroughTheVideoServices) {
    fill_pattern(video);
    set_cursor(screen, 11, 40);
    EXPECT_EQ(video.cursor_row, 11);
    EXPECT_EQ(video.cursor_col, 40);
    const Video before = video;
    scroll_up(screen, 0, 10, 20, 12, 60, 0x0F);
    // Goes one row and one column beyond the window on each side, to catch a bound taken too far.
    for (int row = 9; row <= 13; ++row)
        for (int col = 19; col <= 61; ++col) {
            const bool inside = row >= 10 && row <= 12 && col >= 20 && col <= 60;
            EXPECT_EQ(video.at(row, col), (inside ? Cell{' ', 0x0F} : before.at(row, col)));
        }
    clear_screen(screen, 0x1F);
    for (const Cell& c : video.cells) ASSERT_EQ(c, (Cell{' ', 0x1F}));
}

} // namespace
} // namespace quorel::test
