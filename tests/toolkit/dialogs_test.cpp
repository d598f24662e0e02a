// SPDX-License-Identifier: MIT
#include "kit_fixture.h"

namespace quorel::test {
namespace {

// Tab and Shift-Tab share scan code 15 and differ in the character, 9 against 0, so both fields
// matter. Delete has no character either and is known by scan code 83.
const KeyEvent del{0, 83};
const KeyEvent shift_tab{0, 15};
const KeyEvent tab{9, 15};

using Dialogs = KitFixture;

// One run of input_box: the text before the call, the keys it gets, and the text and return value
// expected after it. The last key of a row is the one that ends the box.
struct EditCase {
    const char* name;
    std::string start;
    std::vector<KeyEvent> keys;
    std::string expected;
    int result;
};

// Gives one key per character of text, followed by the keys in `then`, so typed("X",
// {keys::enter}) is X and Enter.
std::vector<KeyEvent> typed(std::string_view text, std::vector<KeyEvent> then = {}) {
    std::vector<KeyEvent> out;
    for (char c : text) out.push_back(keys::ch(c));
    out.insert(out.end(), then.begin(), then.end());
    return out;
}

// The cursor starts behind the last character and typing inserts. From ABC, two lefts put it
// between A and B, so x gives AxBC. From C:\DL, Home and two deletes leave \DL, and D: typed in
// front makes D:\DL. Escape and a right click change the return value but do not undo the edits.
// Blanks are cut at the end alone, so "  x  " becomes "  x".
TEST_F(Dialogs, InputBoxEditsTheBufferInPlace) {
    const EditCase cases[] = {
        {"kept as it was", "C:\\DL", {keys::enter}, "C:\\DL", key::enter},
        {"typing goes on at the end", "C:\\DL", typed("X", {keys::enter}), "C:\\DLX", key::enter},
        {"backspace", "C:\\DL", {keys::backspace, keys::backspace, keys::ch('U'), keys::ch('P'), keys::enter}, "C:\\UP", key::enter},
        {"home and delete", "C:\\DL", {keys::home, del, del, keys::ch('D'), keys::ch(':'), keys::enter}, "D:\\DL", key::enter},
        {"typing inserts at the cursor", "ABC", {keys::left, keys::left, keys::ch('x'), keys::enter}, "AxBC", key::enter},
        {"home, right, end", "ABC", {keys::home, keys::right, keys::ch('y'), keys::end, keys::ch('z'), keys::enter}, "AyBCz", key::enter},
        {"nothing to move over or delete", "", {keys::left, keys::backspace, del, keys::right, keys::ch('q'), keys::enter}, "q", key::enter},
        {"trailing blanks are cut", "path   ", {keys::enter}, "path", key::enter},
        {"typed trailing blanks are cut", "", typed("a b  ", {keys::enter}), "a b", key::enter},
        {"escape keeps the text as edited", "C:\\DL", typed("XYZ", {keys::escape}), "C:\\DLXYZ", key::escape},
        {"escape still cuts trailing blanks", "  x  ", {keys::escape}, "  x", key::escape},
        {"right click is escape", "A", typed("B", {keys::click(1, 1, 2)}), "AB", key::escape},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // input_box edits the string it is given, so the row's start text is copied first.
        std::string buffer = c.start;
        for (const KeyEvent& k : c.keys) keys.press(k);
        const Video before = video;
        EXPECT_EQ(input_box(kit, -9, -38, "Upload path:", buffer, 40), c.result);
        EXPECT_EQ(buffer, c.expected);
        // A key left over would mean that the box ended too early. A script that is too short
        // throws ScriptExhausted instead.
        EXPECT_TRUE(keys.empty());
        EXPECT_TRUE(video.cells == before.cells);
        EXPECT_EQ(tm.speaker.beeps, 0);
    }
}

// With a capacity of 5, abcd has room for e, while f and g are refused with a beep apiece.
// Backspace frees one place, h fills it, and i brings the third beep, which leaves abcdh.
TEST_F(Dialogs, InputBoxRefusesCharactersBeyondItsCapacity) {
    std::string buffer = "abcd";
    keys.type("efg").press(keys::backspace).type("hi").press(keys::enter);
    EXPECT_EQ(input_box(kit, 5, 5, "Name:", buffer, 10, 5), key::enter);
    EXPECT_EQ(buffer, "abcdh");
    EXPECT_EQ(tm.speaker.beeps, 3);

    buffer = std::string(300, 'z'); // a buffer longer than the capacity is cut to it
    keys.press(keys::enter);
    EXPECT_EQ(input_box(kit, 5, 5, "Name:", buffer, 10), key::enter);
    // The call names no capacity, so 279 is the default of input_box.
    EXPECT_EQ(buffer.size(), 279u);
}

TEST_F(Dialogs, InputBoxLayoutWithTheFieldAndTheCursor) {
    hide_cursor(kit);
    video.cursor_row = 3;
    video.cursor_col = 3;
    std::string buffer = "C:\\DL";
    Video shown;
    // The copy must be queued ahead of Enter and before the call: input_box plays the script while
    // it runs, and the copy is made when it looks for a key with the box already drawn.
    snapshot(shown).press(keys::enter);
    input_box(kit, -9, -38, "Download path:", buffer, 40);
    // 14 + 1 + 40 + 4 = 59 columns, centred: rows 11 to 13, columns 10 to 68.
    EXPECT_EQ(text_at(shown, 11, 10, 59), "╒" + repeat("═", 57) + "╕");
    EXPECT_EQ(text_at(shown, 12, 10, 59), "│ Download path: C:\\DL" + std::string(35, ' ') + " │");
    EXPECT_EQ(text_at(shown, 13, 10, 59), "╘" + repeat("═", 57) + "╛");
    EXPECT_TRUE(attr_run(shown, 12, 12, 14, kit.dialog_colors.text));
    // Frame and blank take columns 10 and 11, the prompt 12 to 25 and a blank 26, so the field is
    // 27 to 66. It is lit over its whole width, not just under the text.
    EXPECT_TRUE(attr_run(shown, 12, 27, 40, kit.dialog_colors.highlight));
    EXPECT_EQ(shown.at(12, 67).attr, kit.dialog_colors.text);
    EXPECT_TRUE(shown.cursor_visible);
    EXPECT_EQ(shown.cursor_row, 12);
    // Field start 27 plus the five characters of C:\DL.
    EXPECT_EQ(shown.cursor_col, 32);
    // The cursor is put back as it was.
    EXPECT_FALSE(video.cursor_visible);
    EXPECT_EQ(video.cursor_row, 3);
    EXPECT_EQ(video.cursor_col, 3);
}

// The box is 78 columns wide here. Less 4 for the frame and its blanks, 40 for the field and 1
// between prompt and field, 33 of the 100 p's remain.
TEST_F(Dialogs, InputBoxCutsAPromptTooLongForTheScreen) {
    std::string buffer = "x";
    Video shown;
    snapshot(shown).press(keys::enter);
    EXPECT_EQ(input_box(kit, 0, 0, std::string(100, 'p'), buffer, 40), key::enter);
    // The field keeps its forty columns; the prompt gets what is left.
    EXPECT_EQ(text_at(shown, 1, 0, 78), "│ " + std::string(33, 'p') + " x" + std::string(39, ' ') + " │");
    // The field starts at column 36, and the cursor stands behind the x.
    EXPECT_EQ(shown.cursor_col, 37);
}

// The field width of 10 limits what is shown, not what is stored: the fifteen letters all reach
// the buffer. Home scrolls the view back to the first letter.
TEST_F(Dialogs, InputBoxFieldScrollsToKeepTheCursorInView) {
    std::string buffer;
    Video shown, after_home;
    keys.type("ABCDEFGHIJKLMNO");
    snapshot(shown).press(keys::home);
    snapshot(after_home).press(keys::enter);
    input_box(kit, 5, 5, "Name:", buffer, 10);
    // Field at columns 13 to 22: the last nine characters and the cursor after them.
    EXPECT_EQ(text_at(shown, 6, 13, 10), "GHIJKLMNO ");
    EXPECT_EQ(shown.cursor_col, 22);
    EXPECT_EQ(text_at(after_home, 6, 13, 10), "ABCDEFGHIJ");
    EXPECT_EQ(after_home.cursor_col, 13);
    EXPECT_EQ(buffer, "ABCDEFGHIJKLMNO");
}

// The expected value is a button number counted from 1, or 0 when the box is left by Escape. The
// yes/no test uses the same type.
struct ButtonCase {
    const char* name;
    std::vector<KeyEvent> keys;
    int expected;
};

// Button 2 is preselected. A hot letter in either case chooses at once, without Enter; the row
// with U first moves left to button 1, so its 2 must come from the letter. Keys and clicks that
// mean nothing leave the selection alone, which the closing Enter shows by giving 2. Column 32
// lies in the gap between the buttons, which cover columns 22 to 31 and 34 to 46.
TEST_F(Dialogs, ButtonBoxMovesBetweenButtonsAndChooses) {
    const ButtonCase cases[] = {
        {"enter on the preselected button", {keys::enter}, 2},
        {"left", {keys::left, keys::enter}, 1},
        {"right wraps", {keys::right, keys::enter}, 1},
        {"tab", {tab, keys::enter}, 1},
        {"shift tab", {shift_tab, keys::enter}, 1},
        {"hot letter", {keys::ch('d')}, 1},
        {"hot letter in capitals", {keys::left, keys::ch('U')}, 2},
        {"escape", {keys::escape}, 0},
        {"click on a button", {keys::click(13, 25)}, 1},
        {"click beside the buttons", {keys::click(13, 32), keys::click(11, 30), keys::enter}, 2},
        {"keys without a meaning", {keys::ch('z'), keys::up, keys::enter}, 2},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const KeyEvent& k : c.keys) keys.press(k);
        const Video before = video;
        EXPECT_EQ(button_box(kit, 10, 19, "Change which path?", {"Download", "Upload path"}, 2), c.expected);
        EXPECT_TRUE(keys.empty());
        EXPECT_TRUE(video.cells == before.cells);
    }
}

TEST_F(Dialogs, ButtonBoxLayout) {
    Video shown;
    snapshot(shown).press(keys::escape);
    button_box(kit, 10, 19, "Change which path?", {"Download", "Upload path"}, 2);
    EXPECT_EQ(text_at(shown, 10, 19, 31), "╒" + repeat("═", 29) + "╕");
    // The 18 characters leave 11 of the 29 inner columns free: five go to the left and the odd one
    // to the right.
    EXPECT_EQ(text_at(shown, 11, 19, 31), "│     Change which path?      │");
    EXPECT_EQ(text_at(shown, 12, 19, 31), "│" + std::string(29, ' ') + "│");
    EXPECT_EQ(text_at(shown, 13, 19, 31), "│   Download    Upload path   │");
    EXPECT_EQ(text_at(shown, 14, 19, 31), "╘" + repeat("═", 29) + "╛");
    EXPECT_TRUE(attr_run(shown, 13, 22, 1, kit.dialog_colors.text));
    EXPECT_EQ(shown.at(13, 23).attr, kit.dialog_colors.bright); // D
    EXPECT_TRUE(attr_run(shown, 13, 24, 8, kit.dialog_colors.text));
    // The lit button includes one blank on either side of its eleven letters.
    EXPECT_TRUE(attr_run(shown, 13, 34, 13, kit.dialog_colors.highlight));
    // Row 15 is just below the bottom frame and shows the box's shadow.
    EXPECT_EQ(shown.at(15, 21).attr, 0x08);
}

// The box returns the key that answered it, not a button number. The leading blanks of the text
// count towards its width: 15 characters and two blanks on either side make 19 inner columns, 21
// with the frame.
TEST_F(Dialogs, MessageBoxInTheDialogColoursAndItsTwoAnswers) {
    set_colors(kit, class_dialog, 78, 112, 64, 78);
    Video shown;
    snapshot(shown).press(keys::enter);
    EXPECT_EQ(message_box(kit, -5, -5, "   Invalid path"), key::enter);
    // 21 columns and 5 rows, centred: rows 10 to 14, columns 29 to 49.
    EXPECT_EQ(text_at(shown, 11, 29, 21), "│     Invalid path  │");
    EXPECT_EQ(text_at(shown, 13, 29, 21), "│        OK         │");
    EXPECT_TRUE(attr_run(shown, 11, 30, 19, 78));
    EXPECT_TRUE(attr_run(shown, 13, 37, 4, 112));
    EXPECT_EQ(shown.at(10, 29).attr, 78);
    keys.press(keys::escape);
    EXPECT_EQ(message_box(kit, -5, -5, "   Invalid drive"), key::escape);
    // The same text as in the first call gives the same box, so OK is again at columns 38 and 39.
    keys.press(keys::click(13, 38));
    EXPECT_EQ(message_box(kit, -5, -5, "   Invalid path"), key::enter);
}

// Yes is 2, no is 1 and Escape is 0, so a caller can tell a refusal from leaving the box. The
// final argument picks the button that Enter takes at the start.
TEST_F(Dialogs, YesNoBoxAnswers) {
    const ButtonCase cases[] = {
        {"enter on yes", {keys::enter}, 2},
        {"left to no", {keys::left, keys::enter}, 1},
        {"n", {keys::ch('n')}, 1},
        {"Y", {keys::left, keys::ch('Y')}, 2},
        {"escape", {keys::escape}, 0},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const KeyEvent& k : c.keys) keys.press(k);
        EXPECT_EQ(yes_no_box(kit, -1, -1, "Delete Selected Files?", 2), c.expected);
    }
    keys.press(keys::enter);
    EXPECT_EQ(yes_no_box(kit, -1, -1, "Delete Selected Files?", 1), 1);
}

TEST_F(Dialogs, WaitEnterShowsItsPromptOnTheBottomFrame) {
    open_popup(kit, 8, 22, 16, 58, "", class_dialog);
    // Copied with the popup already open: wait_enter must put back the plain bottom frame but
    // leave the popup standing.
    const Video before = video;
    Video shown;
    snapshot(shown).type("x").press(keys::click(12, 30)).press(keys::enter);
    wait_enter(kit);
    // An empty script shows that neither x nor the click inside the popup at row 12 ended the
    // wait, for Enter would then still be queued.
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(text_at(shown, 16, 22, 37), "╘" + repeat("═", 11) + " Press ENTER " + repeat("═", 11) + "╛");
    EXPECT_TRUE(attr_run(shown, 16, 34, 13, kit.dialog_colors.bright));
    EXPECT_TRUE(video.cells == before.cells);

    // Escape ends the wait too, and so does either button clicked on the prompt, which covers
    // columns 34 to 46 of row 16.
    for (const KeyEvent& end : {keys::escape, keys::click(16, 40), keys::click(16, 40, 2)}) {
        keys.press(end);
        wait_enter(kit);
        EXPECT_TRUE(keys.empty());
    }
    close_popup(kit);
}

} // namespace
} // namespace quorel::test
