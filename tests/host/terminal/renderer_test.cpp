// SPDX-License-Identifier: MIT
#include "host/terminal/cp437.h"
#include "host/terminal/renderer.h"
#include "terminal_model.h"

#include <gtest/gtest.h>

#include <random>

namespace quorel::host {
namespace {

using test::TerminalModel;

// Checks the bytes render_changes sends in two ways: against exact escape strings, and by
// replaying them in a TerminalModel whose grid is then compared with the video buffer. The fixture
// holds the buffer, the record of what was last shown and the model, and present() brings the last
// two up to date, so a test edits the buffer, presents, and then compares. The style tests at the
// end need no screen and check attribute decoding and style changes directly.
int count_of(const std::string& text, std::string_view what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// How the terminal must show an attribute, written out here rather than asked of the renderer:
// the PC's 16 colours as SGR colours (PC order black, blue, green, cyan, red, magenta, brown,
// grey; then the bright ones), bit 7 blinking; in monochrome the MDA's reading.
CellStyle expected_look(std::uint8_t attr, bool monochrome) {
    static constexpr int foreground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
    static constexpr int background[8] = {40, 44, 42, 46, 41, 45, 43, 47};
    CellStyle look;
    look.blink = attr >= 0x80;
    if (!monochrome) {
        look.foreground = foreground[attr % 16];
        // Dropping bit 7 leaves eight backgrounds: 0xCF gives 12, then 4, which is 41, with the
        // blink kept apart.
        look.background = background[(attr / 16) % 8];
        return look;
    }
    switch (attr % 0x80) {
    // A fresh style is returned instead of look, because look may already have blink set: 0x80
    // must come out plain.
    case 0x00: case 0x08: return CellStyle{}; // not shown: a blank, blinking or not
    case 0x70: case 0x78: look.reverse = true; break;
    case 0x01: case 0x09: look.underline = true; break;
    default: break;
    }
    // Applied after the switch so that it combines: 0x09 is underlined and bold, while 0x0A
    // matches no case and is only bold.
    look.bold = (attr & 0x08) != 0;
    return look;
}

// The renderer against a model terminal, starting from a screen already presented once.
class RendererTest : public ::testing::Test {
protected:
    // Starts from bright white on blue blanks already sent, so a later present() returns only what
    // a test changed.
    void SetUp() override {
        for (auto& cell : video.cells) cell = Cell{' ', 0x1F};
        video.cursor_visible = false;
        present();
    }

    // Returns the bytes for exact comparison; feeding the same bytes to the model keeps it level
    // with shown, which the renderer updates as it goes.
    std::string present() {
        std::string bytes = render_changes(shown, video, options);
        model.feed(bytes);
        return bytes;
    }

    // Every cell as the model terminal shows it equals the video buffer.
    void expect_model_matches_video() {
        // A failed ASSERT leaves only this helper, so a caller that loops has to ask
        // HasFatalFailure() itself.
        ASSERT_TRUE(model.faults.empty()) << model.faults.front();
        for (int row = 0; row < screen_rows; ++row) {
            for (int col = 0; col < screen_cols; ++col) {
                const Cell& cell = video.at(row, col);
                // The mask leaves out bold and blink, so 0x00, 0x08, 0x80 and 0x88 are hidden but
                // 0x10 is not.
                const bool hidden = options.monochrome && (cell.attr & 0x77) == 0;
                const CellStyle style = expected_look(cell.attr, options.monochrome);
                const std::uint8_t ch = hidden ? ' ' : cell.ch;
                const char32_t glyph = options.utf8 ? cp437_to_unicode(ch) : static_cast<char32_t>(cp437_to_ascii(ch));
                ASSERT_EQ(model.at(row, col).glyph, glyph) << "row " << row << " col " << col;
                ASSERT_TRUE(model.at(row, col).style == style)
                    << "row " << row << " col " << col << (options.monochrome ? " monochrome" : " colour");
            }
        }
    }

    Video video;
    ShownScreen shown;
    RenderOptions options;
    TerminalModel model;
};

TEST_F(RendererTest, FirstPresentClearsAndSendsTheWholeScreen) {
    ShownScreen fresh;
    const std::string bytes = render_changes(fresh, video, options);
    // Searching backwards from position 0 matches only at the very start. The reset has to precede
    // the clear, because clearing fills the screen with the current style.
    EXPECT_EQ(bytes.rfind("\x1b[?25l\x1b[0m\x1b[H\x1b[2J", 0), 0u);
    EXPECT_EQ(count_of(bytes, " "), screen_rows * screen_cols);
    expect_model_matches_video();
}

TEST_F(RendererTest, NothingChangedSendsNothing) { EXPECT_EQ(present(), ""); }

TEST_F(RendererTest, OneChangedCellSendsOnlyItsPositionAndCharacter) {
    video.at(5, 10).ch = 'X';
    // The buffer counts from 0 and the terminal from 1, so (5, 10) becomes 6;11. The cell keeps
    // 0x1F, so no colour goes out.
    EXPECT_EQ(present(), "\x1b[6;11HX");
    video.at(5, 11) = Cell{'Y', 0x1C}; // light red on blue: only the foreground changes
    // Writing X left the terminal's cursor at column 11, so no position is needed; 0x1F to 0x1C
    // keeps background 44 and changes 97 to 91.
    EXPECT_EQ(present(), "\x1b[91mY");
    expect_model_matches_video();
}

TEST_F(RendererTest, ColourIsSentOncePerRunOfEqualAttributes) {
    for (int col = 20; col < 30; ++col) video.at(3, col) = Cell{'a', 0x70};
    const std::string bytes = present();
    EXPECT_EQ(count_of(bytes, "m"), 1) << bytes;
    EXPECT_NE(bytes.find("\x1b[30;47m"), std::string::npos) << bytes;
    expect_model_matches_video();
}

TEST_F(RendererTest, BlinkBitSwitchesSgrBlinkOnAndOff) {
    video.at(0, 0) = Cell{'!', 0xCF};
    // From 0x1F to 0xCF the foreground stays 15, so just background 41 and blink 5 are sent.
    EXPECT_EQ(present(), "\x1b[1;1H\x1b[41;5m!");
    video.at(0, 0) = Cell{'!', 0x1F};
    // The first character moved the cursor on to column 1, so returning to the same cell takes a
    // position again.
    EXPECT_EQ(present(), "\x1b[1;1H\x1b[44;25m!");
}

TEST_F(RendererTest, CloseChangesShareOnePositionFarOnesGetTheirOwn) {
    video.at(7, 2).ch = 'a';
    video.at(7, 5).ch = 'b';
    // The two unchanged blanks at columns 3 and 4 are sent again, which is shorter than a second
    // position sequence.
    EXPECT_EQ(present(), "\x1b[8;3Ha  b");
    video.at(9, 0).ch = 'c';
    video.at(9, 79).ch = 'd';
    // Across 78 unchanged cells a new position is sent instead, though both changes are in one
    // row.
    EXPECT_EQ(present(), "\x1b[10;1Hc\x1b[10;80Hd");
    expect_model_matches_video();
}

TEST_F(RendererTest, ForgettingTheTerminalRepaintsEverythingOnce) {
    video.at(12, 40).ch = 'Q';
    forget_shown(shown); // a child had the terminal
    std::string bytes = present();
    EXPECT_EQ(count_of(bytes, "\x1b[2J"), 1);
    // Q takes the place of one blank, which leaves 1999 spaces.
    EXPECT_EQ(count_of(bytes, " "), screen_rows * screen_cols - 1);
    expect_model_matches_video();
    EXPECT_EQ(present(), "");
}

TEST_F(RendererTest, CursorIsShownWhereTheProgramLeftItAndHiddenWhenAsked) {
    video.cursor_visible = true;
    video.cursor_row = 24;
    video.cursor_col = 79;
    EXPECT_EQ(present(), "\x1b[25;80H\x1b[?25h");
    EXPECT_TRUE(model.cursor_visible);
    // Drawing hides the cursor meanwhile and puts it back.
    video.at(0, 0).ch = 'z';
    EXPECT_EQ(present(), "\x1b[?25l\x1b[1;1Hz\x1b[25;80H\x1b[?25h");
    video.cursor_visible = false;
    EXPECT_EQ(present(), "\x1b[?25l");
    EXPECT_FALSE(model.cursor_visible);
}

TEST_F(RendererTest, RandomEditsAlwaysLeaveTheTerminalShowingTheBuffer) {
    for (bool monochrome : {false, true}) {
        for (bool utf8 : {true, false}) {
            options = RenderOptions{utf8, monochrome};
            // Replaced together with the model: shown must describe what the model displays, or
            // the renderer would skip cells that the new model lacks.
            shown = ShownScreen{};
            model = TerminalModel{};
            present();
            // Fixed seeds, 1 to 4 for the four combinations, make a failure repeatable.
            std::mt19937 random(monochrome * 2 + utf8 + 1);
            for (int round = 0; round < 60; ++round) {
                const int edits = static_cast<int>(random() % 40);
                for (int e = 0; e < edits; ++e) {
                    Cell& cell = video.cells[random() % video.cells.size()];
                    cell.ch = static_cast<std::uint8_t>(random());
                    cell.attr = static_cast<std::uint8_t>(random());
                }
                present();
                expect_model_matches_video();
                if (HasFatalFailure()) return;
            }
        }
    }
}

TEST_F(RendererTest, AsciiFallbackSendsOnlyPrintableAscii) {
    options.utf8 = false;
    const std::uint8_t frame[] = {0xC9, 0xCD, 0xBB, 0xBA, 0xB3, 0xC4, 0xB0, 0xDB, 0x01, 0x82};
    for (int i = 0; i < 10; ++i) video.at(2, i).ch = frame[i];
    const std::string bytes = present();
    for (char c : bytes) EXPECT_TRUE(c == 0x1b || (c >= 0x20 && c < 0x7f)) << int(c);
    // Ten neighbouring cells of one attribute go out unbroken, one character for each: 0xC9 as +,
    // 0x82 as e.
    EXPECT_NE(bytes.find("+=+||-:#oe"), std::string::npos) << bytes;
}

// --- the look of an attribute ------------------------------------------------------------------

struct StyleCase {
    std::uint8_t attr;
    bool monochrome;
    const char* sgr_from_reset; // what a cell of this attribute sends after an unknown state
};

// Test names show the attribute, not the record's bytes.
void PrintTo(const StyleCase& c, std::ostream* os) {
    static const char digits[] = "0123456789ABCDEF";
    *os << "attr_" << digits[c.attr >> 4] << digits[c.attr & 15] << (c.monochrome ? "_mono" : "_colour");
}

class StyleTest : public ::testing::TestWithParam<StyleCase> {};

TEST_P(StyleTest, AttributeBecomesItsSgr) {
    const StyleCase& c = GetParam();
    std::string out;
    // With no known previous style, the change must start with 0 and then name what differs from
    // the reset state.
    append_style_change(out, std::nullopt, style_of(c.attr, c.monochrome));
    EXPECT_EQ(out, c.sgr_from_reset);
}

// Both colours are named after the reset, even a black background, since a terminal's default
// colours need not be the PC's.
INSTANTIATE_TEST_SUITE_P(
    Colour, StyleTest,
    ::testing::Values(StyleCase{0x1F, false, "\x1b[0;97;44m"}, StyleCase{0x70, false, "\x1b[0;30;47m"},
                      StyleCase{0x71, false, "\x1b[0;34;47m"}, StyleCase{0x06, false, "\x1b[0;33;40m"},
                      StyleCase{0x0E, false, "\x1b[0;93;40m"}, StyleCase{0x11, false, "\x1b[0;34;44m"},
                      StyleCase{0x60, false, "\x1b[0;30;43m"}, StyleCase{0xCF, false, "\x1b[0;97;41;5m"},
                      StyleCase{0x35, false, "\x1b[0;35;46m"}, StyleCase{0x08, false, "\x1b[0;90;40m"}));

// No colours are named here, so 0x07 needs the reset alone. 0x18 has a background bit but matches
// no special case and is just bold.
INSTANTIATE_TEST_SUITE_P(
    Monochrome, StyleTest,
    ::testing::Values(StyleCase{0x07, true, "\x1b[0m"}, StyleCase{0x0F, true, "\x1b[0;1m"},
                      StyleCase{0x70, true, "\x1b[0;7m"}, StyleCase{0x01, true, "\x1b[0;4m"},
                      StyleCase{0x09, true, "\x1b[0;1;4m"}, StyleCase{0x87, true, "\x1b[0;5m"},
                      StyleCase{0xF0, true, "\x1b[0;5;7m"}, StyleCase{0x0A, true, "\x1b[0;1m"},
                      StyleCase{0x18, true, "\x1b[0;1m"}, StyleCase{0x00, true, "\x1b[0m"},
                      StyleCase{0x08, true, "\x1b[0m"}, StyleCase{0x80, true, "\x1b[0m"}));

TEST(MonochromeInvisible, NonDisplayAttributesHideTheCharacter) {
    for (std::uint8_t attr : {0x00, 0x08, 0x80, 0x88}) EXPECT_TRUE(style_of(attr, true).hidden) << int(attr);
    for (std::uint8_t attr : {0x07, 0x01, 0x70, 0x10}) EXPECT_FALSE(style_of(attr, true).hidden) << int(attr);
}

TEST(StyleChange, OnlyTheChangedPartIsSent) {
    std::string out;
    append_style_change(out, style_of(0x1F, false), style_of(0x1F, false));
    EXPECT_EQ(out, "");
    // The equal styles added nothing, so out holds just this sequence; 0x1F and 0x4F share
    // foreground 15.
    append_style_change(out, style_of(0x1F, false), style_of(0x4F, false));
    EXPECT_EQ(out, "\x1b[41m");
    out.clear();
    append_style_change(out, style_of(0x70, true), style_of(0x0F, true));
    EXPECT_EQ(out, "\x1b[1;27m");
}

} // namespace
} // namespace quorel::host
