// SPDX-License-Identifier: MIT
#include "kit_fixture.h"

namespace quorel::test {
namespace {

using Windows = KitFixture;

// Windows are given by inclusive corners in the order top, left, bottom, right, so columns 10 to
// 30 make a box 21 wide. The copy taken first supplies both the characters expected under the
// shadow and the whole screen expected after closing. close_popup takes no number and works on the
// current window, so opening has to select the new one.
TEST_F(Windows, APopupIsFramedTitledAndShadowedAndCloseBringsBackWhatWasBeneath) {
    const Video before = video;
    const int id = open_popup(kit, 5, 10, 8, 30, "Info", class_dialog);
    ASSERT_GT(id, 0);
    EXPECT_EQ(kit.current, id);

    // The inside is 19 wide and the title with its blanks takes 6, leaving 13. The odd cell goes
    // to the right, so the title starts at column 17.
    EXPECT_EQ(text_at(video, 5, 10, 21), "╒" + repeat("═", 6) + " Info " + repeat("═", 7) + "╕");
    EXPECT_EQ(text_at(video, 6, 10, 21), "│" + std::string(19, ' ') + "│");
    EXPECT_EQ(text_at(video, 8, 10, 21), "╘" + repeat("═", 19) + "╛");
    EXPECT_TRUE(attr_run(video, 6, 11, 19, kit.dialog_colors.text));
    EXPECT_EQ(video.at(5, 10).attr, kit.dialog_colors.border);
    EXPECT_TRUE(attr_run(video, 5, 17, 6, kit.dialog_colors.bright));

    // The shadow darkens what lies one row below and two columns right, characters kept.
    for (int col = 12; col <= 32; ++col)
        EXPECT_EQ(video.at(9, col), (Cell{before.at(9, col).ch, 0x08})) << col;
    for (int row = 6; row <= 8; ++row)
        for (int col = 31; col <= 32; ++col) EXPECT_EQ(video.at(row, col), (Cell{before.at(row, col).ch, 0x08}));
    EXPECT_EQ(video.at(5, 31), before.at(5, 31));
    EXPECT_EQ(video.at(9, 11), before.at(9, 11));
    EXPECT_EQ(video.at(9, 33), before.at(9, 33));

    close_popup(kit);
    EXPECT_TRUE(video.cells == before.cells);
    EXPECT_EQ(kit.current, 0);
    EXPECT_FALSE(kit.windows[static_cast<std::size_t>(id)].has_value());
}

TEST_F(Windows, NestedPopupsCloseInTurnAndWithoutShadowNothingIsDarkened) {
    kit.popup_shadow = false;
    const Video before = video;
    const int outer = open_popup(kit, 2, 2, 12, 40, "", class_menu);
    EXPECT_EQ(video.at(13, 5), before.at(13, 5));
    const Video with_outer = video;
    const int inner = open_popup(kit, 6, 20, 16, 60, "", class_dialog);
    EXPECT_NE(inner, outer);
    close_popup(kit);
    // The boxes overlap, so closing the inner one has to bring back the outer one's cells, not the
    // bare screen.
    EXPECT_TRUE(video.cells == with_outer.cells);
    EXPECT_EQ(kit.current, outer);
    close_popup(kit);
    EXPECT_TRUE(video.cells == before.cells);
    close_popup(kit); // window 0 is not a popup: nothing happens
    EXPECT_TRUE(video.cells == before.cells);
}

TEST_F(Windows, PrintAtIsWindowRelativeClippedToTheInsideAndLiteral) {
    const int id = create_window(kit, 3, 20, 6, 60);
    select_window(kit, id);
    set_text_attr(kit, 112);
    set_frame_attr(kit, 112);
    clear_window(kit);
    frame_window(kit);
    print_at(kit, 1, 3, 112, "Upload path:");
    // From column 36 there is room for 24 characters before the frame at column 60, so the path is
    // cut after LONG-. The percent signs must come out as typed, not act as formats.
    print_at(kit, 1, 16, 113, "C:\\100%s\\%d\\A-VERY-LONG-DIRECTORY-NAME-HERE");
    print_at(kit, 0, 3, 113, "on the frame");
    print_at(kit, 3, 3, 113, "on the frame");
    // Starting left of the window drops characters instead of shifting the text: X, Y and Z fall
    // on columns 18 to 20, and W lands on 21, the first inside column.
    print_at(kit, 2, -2, 113, "XYZW");

    EXPECT_EQ(text_at(video, 3, 20, 41), "╒" + repeat("═", 39) + "╕");
    EXPECT_EQ(text_at(video, 4, 20, 41), "│  Upload path: C:\\100%s\\%d\\A-VERY-LONG-│");
    EXPECT_EQ(text_at(video, 5, 20, 41), "│W" + std::string(38, ' ') + "│");
    EXPECT_EQ(text_at(video, 6, 20, 41), "╘" + repeat("═", 39) + "╛");
    EXPECT_TRUE(attr_run(video, 4, 23, 12, 112));
    EXPECT_TRUE(attr_run(video, 4, 36, 24, 113));
    EXPECT_EQ(video.at(4, 60).attr, 112);

    // Without a frame the whole rectangle takes text.
    const int bare = create_window(kit, 10, 0, 12, 9);
    select_window(kit, bare);
    print_at(kit, 0, 5, 0x1F, "abcdefgh");
    EXPECT_EQ(text_at(video, 10, 5, 5), "abcde");
    EXPECT_EQ(video.at(10, 10), (Cell{static_cast<std::uint8_t>('a' + (30 + 10) % 26), static_cast<std::uint8_t>(0x10 + 20)}));
}

TEST_F(Windows, PrintCenteredCanTitleTheFrameAndPrintAbsUsesScreenPositions) {
    open_popup(kit, 3, 28, 21, 74, "", class_dialog);
    // Row 0 is allowed here, unlike in print_at, so a title can go on the frame. Of the 45 inside
    // cells the name takes 8, and the other 37 split into 18 and 19.
    print_centered(kit, 0, kit.dialog_colors.bright, "\\DOS\\*.*");
    EXPECT_EQ(text_at(video, 3, 28, 47), "╒" + repeat("═", 18) + "\\DOS\\*.*" + repeat("═", 19) + "╕");
    EXPECT_TRUE(attr_run(video, 3, 47, 8, kit.dialog_colors.bright));
    print_centered(kit, 0, 0x1F, std::string(60, '#'));
    EXPECT_EQ(text_at(video, 3, 28, 47), "╒" + std::string(45, '#') + "╕");

    print_abs(kit, 24, 75, 0x4E, "0123456");
    EXPECT_EQ(text_at(video, 24, 75, 5), "01234");
    EXPECT_TRUE(attr_run(video, 24, 75, 5, 0x4E));
    // This position counts from the window, giving (3 + 2, 28 + 2), while print_abs above ignores
    // the window.
    set_cell_attr(kit, 2, 2, 0x0C);
    EXPECT_EQ(video.at(5, 30).attr, 0x0C);
}

TEST_F(Windows, WindowIdsRunFromOneToSixtyThree) {
    std::vector<int> ids;
    for (int i = 0; i < 63; ++i) ids.push_back(create_window(kit, 0, 0, 1, 1));
    for (int i = 0; i < 63; ++i) EXPECT_EQ(ids[static_cast<std::size_t>(i)], i + 1);
    // With 63 windows made no number is free, and 0 reports the failure for plain windows and
    // popups alike, as both draw on the same numbers.
    EXPECT_EQ(create_window(kit, 0, 0, 1, 1), 0);
    EXPECT_EQ(open_popup(kit, 0, 0, 3, 3, "", class_dialog), 0);
    delete_window(kit, 17);
    EXPECT_EQ(create_window(kit, 0, 0, 1, 1), 17);
}

TEST_F(Windows, DeletingTheCurrentWindowSelectsWindowZeroAndEachWindowKeepsItsCursor) {
    move_cursor(kit, 4, 7);
    const int a = create_window(kit, 10, 10, 20, 50);
    select_window(kit, a);
    // The cursor is kept per window and relative to it: (2, 3) in a window at (10, 10) is (12, 13)
    // on the screen.
    move_cursor(kit, 2, 3);
    EXPECT_EQ(video.cursor_row, 12);
    EXPECT_EQ(video.cursor_col, 13);
    select_window(kit, 0);
    EXPECT_EQ(video.cursor_row, 4);
    EXPECT_EQ(video.cursor_col, 7);
    select_window(kit, a);
    EXPECT_EQ(video.cursor_row, 12);
    select_window(kit, 40); // no such window
    EXPECT_EQ(kit.current, a);
    delete_window(kit, a);
    EXPECT_EQ(kit.current, 0);
    delete_window(kit, 0);
    EXPECT_TRUE(kit.windows[0].has_value());
}

TEST_F(Windows, ANewWindowTakesOverTheCurrentColoursAndSetColorsKeepsZeroes) {
    // Class 0 addresses the current window, whose colours the next create_window copies.
    set_colors(kit, 0, 0x1F, 0x70, 0x0F, 0x11);
    const int id = create_window(kit, 1, 0, 24, 79);
    ASSERT_GT(id, 0);
    const WindowColors& c = kit.windows[static_cast<std::size_t>(id)]->colors;
    EXPECT_EQ(c.text, 0x1F);
    EXPECT_EQ(c.highlight, 0x70);
    EXPECT_EQ(c.border, 0x11);
    // A zero leaves that colour as it was, so this call changes only text and bright.
    set_colors(kit, class_dialog, 78, 0, 64, 0);
    EXPECT_EQ(kit.dialog_colors.text, 78);
    EXPECT_EQ(kit.dialog_colors.highlight, 0x1F);
    EXPECT_EQ(kit.dialog_colors.bright, 64);
    EXPECT_EQ(kit.dialog_colors.border, 0x70);
    set_colors(kit, class_menu, 0, 0, 0, 0x4F);
    EXPECT_EQ(kit.menu_colors.border, 0x4F);
    EXPECT_EQ(kit.menu_colors.text, 0x70);
}

TEST_F(Windows, ClearingAndScrollingStayInsideTheFrame) {
    const int id = create_window(kit, 5, 5, 10, 30);
    select_window(kit, id);
    set_text_attr(kit, 0x1F);
    set_frame_attr(kit, 0x1E);
    frame_window(kit);
    const Video framed = video;
    clear_window(kit);
    for (int row = 5; row <= 10; ++row)
        for (int col = 5; col <= 30; ++col) {
            const bool inside = row > 5 && row < 10 && col > 5 && col < 30;
            ASSERT_EQ(video.at(row, col), (inside ? Cell{' ', 0x1F} : framed.at(row, col)));
        }
    print_at(kit, 1, 1, 0x1F, "first");
    print_at(kit, 4, 1, 0x1F, "last");
    // "first" is pushed off the top, "last" moves from screen row 9 to 8, and row 9 is left blank.
    scroll_window_up(kit, 1);
    EXPECT_EQ(text_at(video, 6, 5, 8), "│       ");
    EXPECT_EQ(text_at(video, 8, 5, 8), "│last   ");
    EXPECT_EQ(text_at(video, 9, 5, 8), "│       ");
    // Two rows down would carry "last" from row 8 to row 10, which is the bottom frame, so the
    // text disappears and the frame stays whole.
    scroll_window_down(kit, 2);
    EXPECT_EQ(text_at(video, 9, 5, 8), "│       ");
    EXPECT_EQ(text_at(video, 10, 5, 8), "╘═══════");
    EXPECT_EQ(text_at(video, 5, 5, 8), "╒═══════");
}

TEST_F(Windows, FrameStylesAndAFramelessWindow) {
    struct Case {
        int style;
        const char* top;
        const char* side;
        const char* bottom;
    };
    const Case cases[] = {
        {style_frame, "╒══╕", "│", "╘══╛"},
        {style_single_frame, "┌──┐", "│", "└──┘"},
        {style_double_frame, "╔══╗", "║", "╚══╝"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        const int id = create_window(kit, 2, 2, 4, 5);
        select_window(kit, id);
        set_window_style(kit, id, c.style);
        frame_window(kit);
        EXPECT_EQ(text_at(video, 2, 2, 4), c.top);
        EXPECT_EQ(text_at(video, 3, 2, 1), c.side);
        EXPECT_EQ(text_at(video, 4, 2, 4), c.bottom);
        delete_window(kit, id);
    }
    // Copied after the loop, so whatever the framed windows left on the screen does not matter.
    const Video before = video;
    const int output = create_window(kit, 0, 0, 24, 79);
    set_window_style(kit, output, style_no_frame);
    select_window(kit, output);
    frame_window(kit);
    EXPECT_TRUE(video.cells == before.cells);
    print_at(kit, 0, 0, 0x07, "C:\\>");
    EXPECT_EQ(text_at(video, 0, 0, 4), "C:\\>");
}

TEST_F(Windows, SaveUnderAndRestoreUnderPutAWindowsCellsBack) {
    const Video before = video;
    save_under(kit, 0);
    const int output = create_window(kit, 0, 0, 24, 79);
    set_window_style(kit, output, style_no_frame);
    select_window(kit, output);
    set_text_attr(kit, 0x07);
    clear_window(kit);
    print_at(kit, 0, 0, 0x07, "copy A B");
    const Video output_screen = video;
    // The output has to be saved before restore_under(kit, 0) paints over it. Each window has its
    // own saved cells, so saving one does not lose the other.
    save_under(kit, output);
    restore_under(kit, 0);
    EXPECT_TRUE(video.cells == before.cells);
    restore_under(kit, output);
    EXPECT_TRUE(video.cells == output_screen.cells);
}

TEST_F(Windows, UnshadowPutsBackWhatTheShadowDarkened) {
    const Video before = video;
    const int id = create_window(kit, 3, 20, 6, 60);
    select_window(kit, id);
    unshadow_window(kit); // not shadowed: nothing to do
    EXPECT_TRUE(video.cells == before.cells);
    shadow_window(kit);
    // If this call saved the cells again it would save them already darkened, and unshadow_window
    // could not bring the colours back.
    shadow_window(kit); // twice is once
    EXPECT_EQ(video.at(7, 22).attr, 0x08);
    EXPECT_EQ(video.at(4, 62).attr, 0x08);
    unshadow_window(kit);
    EXPECT_TRUE(video.cells == before.cells);
}

// One thumb position to check: position counts from 0, so the last of total is total - 1, and
// thumb_row is a screen row.
struct BarCase {
    int position;
    int total;
    int thumb_row;
};

TEST_F(Windows, TheScrollBarThumbStandsInProportion) {
    // The bar has 17 rows, 4 to 20, so 25 of 50 stands 8 rows below the top, at 12. Positions past
    // either end are held at the end rows. With a total of 1, a scale dividing by total - 1 would
    // divide by zero.
    const BarCase framed_cases[] = {{0, 50, 4}, {49, 50, 20}, {25, 50, 12}, {80, 50, 20}, {-3, 50, 4}, {0, 1, 4}};
    open_popup(kit, 3, 28, 21, 74, "", class_dialog);
    for (const BarCase& c : framed_cases) {
        SCOPED_TRACE(std::to_string(c.position) + " of " + std::to_string(c.total));
        draw_scroll_bar(kit, c.position, c.total);
        for (int row = 4; row <= 20; ++row) {
            EXPECT_EQ(text_at(video, row, 74, 1), row == c.thumb_row ? "■" : "░") << row;
            EXPECT_EQ(video.at(row, 74).attr, kit.dialog_colors.border);
        }
        EXPECT_EQ(text_at(video, 3, 74, 1), "╕");
        EXPECT_EQ(text_at(video, 21, 74, 1), "╛");
    }
    close_popup(kit);
    // A frameless window: the last column, over all its rows, in the text attribute.
    const int tree = create_window(kit, 1, 0, 24, 79);
    select_window(kit, tree);
    set_text_attr(kit, 0x1F);
    draw_scroll_bar(kit, 99, 100);
    EXPECT_EQ(text_at(video, 24, 79, 1), "■");
    EXPECT_EQ(text_at(video, 1, 79, 1), "░");
    EXPECT_EQ(video.at(1, 79).attr, 0x1F);
    // Row 0 lies above the window and must stay untouched. A fresh screen with the same pattern
    // supplies the expected cell, as this test keeps no earlier copy.
    EXPECT_EQ(video.at(0, 79), [] { Video v; fill_pattern(v); return v.at(0, 79); }());
}

TEST_F(Windows, HorizontalLinesAtScreenPositions) {
    set_text_attr(kit, 0x1F);
    draw_hline(kit, 7, 4, 2, 1);
    // Only columns 78 and 79 are left on the row, so a length of 5 is cut to 2.
    draw_hline(kit, 8, 78, 5, 2);
    // The neighbours are read from the screen itself. A line glyph there would be several bytes
    // from text_at but one raw byte on this side, so a line drawn too long would not match.
    EXPECT_EQ(text_at(video, 7, 3, 4), std::string(1, static_cast<char>(video.at(7, 3).ch)) + "──" +
                                           std::string(1, static_cast<char>(video.at(7, 6).ch)));
    EXPECT_EQ(text_at(video, 8, 78, 2), "══");
    EXPECT_TRUE(attr_run(video, 7, 4, 2, 0x1F));
}

} // namespace
} // namespace quorel::test
