// SPDX-License-Identifier: MIT
// The "Select Protocol" list: its lines and the choice loop.
#include "main/protocol_menu.h"

#include "main_scenario.h"

namespace quorel {
namespace {

using namespace test;

// Each letter names an entry of the protocol table, and its place in the string gives the menu
// label: in "ia" the i becomes "A)   ZModem" and the a "B)   CModem". A letter outside the table,
// such as z or a carriage return, still takes its place as a bare label and stays in the keys. The
// path line and its x come last in every case.
TEST(ProtocolMenu, LinesAndKeysFromTheLetters) {
    struct Case {
        std::string letters;
        std::vector<std::string> lines;
        std::string keys;
    };
    const std::string x = "X) Change paths    ";
    const std::vector<Case> cases{
        {"ia", {"A)   ZModem", "B)   CModem", x}, "iax"},
        {"", {x}, "x"},
        {"abcdefghij",
         {"A)   CModem", "B)   JModem", "C)   Kermit", "D)   K9XModem", "E)   Lynx", "F)   MegaLink",
          "G)   Super8k", "H)   YModem", "I)   ZModem", "J)   MPt", x},
         "abcdefghijx"},
        {"iz", {"A)   ZModem", "B", x}, "izx"},
        {"ia\r", {"A)   ZModem", "B)   CModem", "C", x}, "ia\rx"},
        {"jihgfedcbaji", {"A)   MPt", "B)   ZModem", "C)   YModem", "D)   Super8k", "E)   MegaLink",
                          "F)   Lynx", "G)   K9XModem", "H)   Kermit", "I)   JModem", "J)   CModem", x},
         "jihgfedcbax"}, // more than ten letters: the first ten are used
    };
    for (const Case& c : cases) {
        ProtocolMenu menu;
        // A line from an earlier build must be replaced, not added to.
        menu.lines = {"left over"};
        EXPECT_EQ(build_protocol_menu(c.letters, menu), c.keys) << c.letters;
        EXPECT_EQ(menu.keys, c.keys) << c.letters;
        EXPECT_EQ(menu.lines, c.lines) << c.letters;
    }
    // The path line's four trailing blanks belong to it: 15 characters of text and 4 blanks.
    EXPECT_EQ(x.size(), 19u);
}

// Searches row by row, so a text that runs over a row's end is not found.
bool shows(const Video& video, std::string_view text) {
    for (int row = 0; row < 25; ++row)
        if (row_text(video, row).find(text) != std::string::npos) return true;
    return false;
}

TEST(ProtocolMenu, EscapeGoesBackToTheMainMenu) {
    // Download and upload lead to the same list, each tried in a fresh scenario.
    for (const KeyEvent& direction : {keys::ch('d'), keys::ch('u')}) {
        MainScenario s;
        Video menu, list, back;
        s.snapshot(menu);
        s.keys().press(direction);
        s.snapshot(list);
        s.keys().press(keys::escape);
        s.snapshot(back);
        // The first Escape left the list; this one leaves the main menu and ends the program with
        // 0.
        s.keys().press(keys::escape);
        ASSERT_EQ(s.run(), 0);
        EXPECT_TRUE(shows(list, "Select Protocol")) << screen_dump(list);
        EXPECT_TRUE(shows(list, "A)   ZModem"));
        EXPECT_TRUE(shows(list, "B)   CModem"));
        EXPECT_TRUE(shows(list, "X) Change paths"));
        EXPECT_EQ(menu.cells, back.cells) << "the banner and the main menu are drawn again";
    }
}

TEST(ProtocolMenu, ALetterOutsideTheTableReturnsToTheMainMenu) {
    MainScenario s("zi");
    Video menu, back;
    s.snapshot(menu);
    // The a picks the line labelled A, not the table letter a. Here that line holds z, which has
    // no protocol.
    s.keys().press(keys::ch('d')).press(keys::ch('a'));
    s.snapshot(back);
    s.keys().press(keys::escape);
    ASSERT_EQ(s.run(), 0);
    EXPECT_EQ(menu.cells, back.cells);
}

TEST(ProtocolMenu, EmptyLettersOfferOnlyThePathLineAsOftenAsWanted) {
    MainScenario s("");
    std::filesystem::create_directory(s.c_root / "NEW");
    Video list, again, back;
    s.keys().press(keys::ch('d'));
    s.snapshot(list);
    // Thirty backspaces are more than any path here is long, so the entry is empty before the new
    // path is typed.
    s.keys().press(keys::ch('x')).press(keys::backspace, 30).type("C:\\NEW\n");
    s.snapshot(again);
    s.keys().press(keys::enter).press(keys::backspace, 30).type("C:\\UP\n"); // Enter on the X line
    s.keys().press(keys::escape);
    s.snapshot(back);
    s.keys().press(keys::escape);
    ASSERT_EQ(s.run(), 0);
    EXPECT_TRUE(shows(list, "X) Change paths")) << screen_dump(list);
    EXPECT_FALSE(shows(list, "A)"));
    EXPECT_EQ(list.cells, again.cells) << "the list comes back, the banner not redrawn yet";
    // Eight cells are compared, so the three blanks also show that nothing of the longer C:\DOWN
    // is left behind.
    EXPECT_EQ(text_at(back, 5, 36, 8), "C:\\UP   ") << "the download path, changed twice";
}

TEST(ProtocolMenu, PathChangeComesBackWithTheFirstLineSelected) {
    MainScenario s("ia");
    std::filesystem::create_directory(s.c_root / "NEW");
    Video list, again;
    s.keys().press(keys::ch('u'));
    s.snapshot(list);
    // From the first line, two steps down pass B and reach X. The list must afterwards equal its
    // first drawing, so the selection may not stay on X.
    s.keys().press(keys::down).press(keys::down).press(keys::enter); // the X line
    s.keys().press(keys::backspace, 30).type("C:\\NEW\n");
    s.snapshot(again);
    s.keys().press(keys::escape).press(keys::escape);
    ASSERT_EQ(s.run(), 0);
    EXPECT_EQ(list.cells, again.cells) << screen_dump(again);
}

} // namespace
} // namespace quorel
