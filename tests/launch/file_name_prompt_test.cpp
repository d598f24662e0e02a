// SPDX-License-Identifier: MIT
// The file-name box: hint, entry columns, the existence test and the not-found menu.
#include "launch/file_name_prompt.h"
#include "launch/launch.h"
#include "launch_fixture.h"

#include <gtest/gtest.h>

namespace quorel::test {
namespace {

// Feeds scripted keys to ask_file_name over real temporary directories and checks its return
// value, the name left in `work` and the screen. A return of 0 means go on with the name, and -1
// means the caller should ask again, which is how the first two items of the not-found menu end;
// aborting leaves by a ProgramEnd exception instead. Keys are queued before the call, and
// callbacks between them take snapshots, because the box is already erased when the call returns.
// A last test checks how a path picked in the browser is split into directory and name.
std::string repeated(const std::string& piece, int times) {
    std::string out;
    // A box-drawing character takes several bytes in UTF-8, so the string constructor that repeats
    // a single char cannot build these borders.
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// A copy of the text, attributes and cursor at one moment, since the Video it is taken from goes
// on changing. Empty rows and a cursor of -1 mean that no snapshot was taken.
struct Snapshot {
    std::vector<std::string> rows;
    std::vector<std::vector<std::uint8_t>> attrs;
    int cursor_row = -1, cursor_col = -1;
};

Snapshot snapshot(const Video& video) {
    Snapshot s;
    for (int row = 0; row < screen_rows; ++row) {
        s.rows.push_back(row_text(video, row));
        s.attrs.push_back(row_attrs(video, row));
    }
    s.cursor_row = video.cursor_row;
    s.cursor_col = video.cursor_col;
    return s;
}

// Attributes of a row: `base` everywhere, `attr` over columns from..to (inclusive).
struct Run {
    int from, to;
    std::uint8_t attr;
};
// Runs are laid down in the order given and a later one wins where they overlap. With {21, 59, 15}
// followed by {23, 37, 14}, columns 23 to 37 end as 14 and the rest of the box's inside stays 15.
// The columns must lie within the row.
std::vector<std::uint8_t> attrs_with(std::uint8_t base, std::initializer_list<Run> runs) {
    std::vector<std::uint8_t> attrs(screen_cols, base);
    for (const Run& run : runs)
        for (int col = run.from; col <= run.to; ++col) attrs[static_cast<std::size_t>(col)] = run.attr;
    return attrs;
}

struct PromptTest : testing::Test {
    PromptTest() {
        write_file(f.scenario.c_root / "UP" / "A.ZIP", "a");
        std::filesystem::create_directory(f.scenario.c_root / "UP" / "SUBDIR");
        std::filesystem::create_directory(f.scenario.c_root / "NEW");
        write_file(f.scenario.c_root / "NEW" / "B.ZIP", "b");
    }
    LaunchFixture f;
    ScriptKeyboard& keys() { return f.scenario.keys(); }
};

TEST_F(PromptTest, UploadBoxWithHintEntryAtColumn40) {
    Session& session = f.start();
    Snapshot before, typed;
    // `before` is taken with the box open and nothing typed, which gives the cursor's starting
    // place; `typed` is taken after the name and before Enter closes the box.
    keys().then([&] { before = snapshot(f.video()); }).type("A.ZIP").then([&] { typed = snapshot(f.video()); });
    keys().press(keys::enter);
    // An earlier name in `work` shows that the entry starts empty and replaces it, rather than
    // adding to it.
    std::string work = "old name";

    EXPECT_EQ(ask_file_name(session, f.direction, work), 0);
    EXPECT_EQ(work, "A.ZIP");

    const std::string blanks20(20, ' '), blanks19(19, ' ');
    EXPECT_EQ(typed.rows[8], full_row(blanks20 + "[ENTER] for list of files"));
    EXPECT_EQ(typed.attrs[8], attrs_with(31, {}));
    EXPECT_EQ(typed.rows[10], blanks20 + "╔" + repeated("═", 39) + "╗" + blanks19);
    // The inside of the box is 39 columns: 2 blanks, 15 for the label, 2 blanks, 5 for the name
    // and 15 to the border. The label therefore covers columns 23 to 37 and the name 40 to 44, as
    // the attribute runs below have it.
    EXPECT_EQ(typed.rows[11], blanks20 + "║  Enter filename:  A.ZIP" + std::string(15, ' ') + "║" + blanks19);
    EXPECT_EQ(typed.rows[12], blanks20 + "╚" + repeated("═", 39) + "╝" + blanks19);
    EXPECT_EQ(typed.attrs[10], attrs_with(31, {{20, 60, 22}}));
    EXPECT_EQ(typed.attrs[11], attrs_with(31, {{20, 20, 22}, {21, 59, 15}, {23, 37, 14}, {40, 44, 14}, {60, 60, 22}}));
    EXPECT_EQ(before.cursor_row, 11);
    EXPECT_EQ(before.cursor_col, 40);

    // Accepted: the box is gone, the hint stays.
    for (int row = 9; row <= 12; ++row) {
        EXPECT_EQ(row_text(f.video(), row), full_row("")) << row;
        EXPECT_EQ(row_attrs(f.video(), row), attrs_with(31, {})) << row;
    }
    EXPECT_EQ(row_text(f.video(), 8), full_row(blanks20 + "[ENTER] for list of files"));
}

TEST_F(PromptTest, DownloadHasNoHintStartsAtColumn39AndTakesAnyName) {
    Session& session = f.start();
    f.direction = Direction::download;
    Snapshot typed;
    keys().type("NOT.HERE").then([&] { typed = snapshot(f.video()); }).press(keys::enter);
    std::string work;

    EXPECT_EQ(ask_file_name(session, f.direction, work), 0);
    EXPECT_EQ(work, "NOT.HERE"); // no existence test on Download
    EXPECT_EQ(typed.rows[8], full_row(""));
    EXPECT_EQ(typed.rows[11], std::string(20, ' ') + "║  Enter filename: NOT.HERE" + std::string(13, ' ') + "║" +
                                  std::string(19, ' '));
    // On Download one blank follows the label instead of two, so the eight characters of the name
    // cover columns 39 to 46.
    EXPECT_EQ(typed.attrs[11], attrs_with(31, {{20, 20, 22}, {21, 59, 15}, {23, 37, 14}, {39, 46, 14}, {60, 60, 22}}));
}

TEST_F(PromptTest, DownloadEmptyEntryGivesAnEmptyName) {
    Session& session = f.start();
    f.direction = Direction::download;
    keys().press(keys::enter);
    // The empty entry must overwrite this text; a plain Enter does not mean "keep the old name"
    // here.
    std::string work = "earlier";
    EXPECT_EQ(ask_file_name(session, f.direction, work), 0);
    EXPECT_EQ(work, "");
}

TEST_F(PromptTest, EscapeEndsTheEntryLikeEnter) {
    for (const KeyEvent& end_key : {keys::enter, keys::escape}) {
        // A fixture of its own for each key, so the second round starts with a fresh screen, key
        // queue and session.
        LaunchFixture local;
        write_file(local.scenario.c_root / "UP" / "A.ZIP", "a");
        Session& session = local.start();
        local.scenario.keys().type("A.ZIP").press(end_key);
        std::string work;
        EXPECT_EQ(ask_file_name(session, f.direction, work), 0) << int(end_key.ascii);
        EXPECT_EQ(work, "A.ZIP") << int(end_key.ascii);
    }
}

TEST_F(PromptTest, EntryStopsAtTheFieldsCapacity) {
    Session& session = f.start();
    f.direction = Direction::download;
    // Characters past the limit are dropped with one beep each and do not end the entry. Of 300
    // keys the first max_file_name are kept, and the number of beeps is what remains.
    keys().type(std::string(300, 'N')).press(keys::enter);
    std::string work;
    EXPECT_EQ(ask_file_name(session, f.direction, work), 0);
    EXPECT_EQ(work, std::string(max_file_name, 'N'));
    EXPECT_EQ(f.scenario.machine.speaker.beeps, 300 - static_cast<int>(max_file_name));
}

struct MissingCase {
    const char* label;
    const char* typed;
    std::vector<KeyEvent> menu_keys; // in the not-found menu and what follows
    // The value ask_file_name returns: -1 to be called again, 0 to go on. Escape in the menu gives
    // 0 although the file is still missing.
    int answer;
    const char* work;        // the name after the answer
    const char* upload_path; // after the answer
};

// In the change_paths row the path box opens with C:\UP; two backspaces leave C:\, the three
// letters make it C:\NEW, and Enter accepts it. The answer is still -1, so the name has to be
// looked for again under the new path.
const std::vector<MissingCase> missing_cases = {
    {"reenter", "NOPE.ZIP", {keys::ch('r')}, -1, "NOPE.ZIP", "C:\\UP"},
    {"reenter_upper_case", "NOPE.ZIP", {keys::ch('R')}, -1, "NOPE.ZIP", "C:\\UP"},
    {"reenter_by_enter_on_first_item", "NOPE.ZIP", {keys::enter}, -1, "NOPE.ZIP", "C:\\UP"},
    {"change_paths", "NOPE.ZIP",
     {keys::ch('c'), keys::backspace, keys::backspace, keys::ch('N'), keys::ch('E'), keys::ch('W'), keys::enter},
     -1, "NOPE.ZIP", "C:\\NEW"},
    {"escape_keeps_the_missing_name", "NOPE.ZIP", {keys::escape}, 0, "NOPE.ZIP", "C:\\UP"},
    {"directory_counts_as_missing", "SUBDIR", {keys::escape}, 0, "SUBDIR", "C:\\UP"},
};

// Failures name the case, not its bytes.
void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.label; }

class MissingFile : public testing::TestWithParam<MissingCase> {};

TEST_P(MissingFile, NotFoundMenuChoice) {
    const MissingCase& c = GetParam();
    LaunchFixture f;
    write_file(f.scenario.c_root / "UP" / "A.ZIP", "a");
    std::filesystem::create_directory(f.scenario.c_root / "UP" / "SUBDIR");
    std::filesystem::create_directory(f.scenario.c_root / "NEW");
    Session& session = f.start();
    Snapshot menu;
    // The callback follows the Enter that submits the missing name, so it runs when the menu asks
    // for its first key and before the case's own choice is made.
    f.scenario.keys().type(c.typed).press(keys::enter).then([&] { menu = snapshot(f.video()); });
    for (const KeyEvent& k : c.menu_keys) f.scenario.keys().press(k);
    std::string work;

    EXPECT_EQ(ask_file_name(session, f.direction, work), c.answer);
    EXPECT_EQ(work, c.work);
    EXPECT_EQ(session.settings.upload_path, c.upload_path);
    EXPECT_TRUE(f.scenario.keys().empty());

    // The rows stay empty if the menu never asked for a key, and indexing them below would then
    // run past the end.
    ASSERT_FALSE(menu.rows.empty());
    EXPECT_EQ(menu.rows[9], full_row(std::string(30, ' ') + "File does not exist."));
    EXPECT_EQ(menu.attrs[9], attrs_with(31, {}));
    // The menu at row 10, column 27, its first item selected.
    const std::string left(27, ' '), right(29, ' ');
    EXPECT_EQ(menu.rows[10], left + "╔" + repeated("═", 22) + "╗" + right);
    EXPECT_EQ(menu.rows[11], left + "║   Reenter filename   ║" + right);
    EXPECT_EQ(menu.rows[12], left + "║     Change paths     ║" + right);
    EXPECT_EQ(menu.rows[13], left + "║    Abort transfer    ║" + right);
    EXPECT_EQ(menu.rows[14], left + "╚" + repeated("═", 22) + "╝" + right);
    // The bar of the selected item fills the inside of the box, columns 28 to 49, while the
    // borders at 27 and 50 keep their own attribute. In the next row no such run appears, so just
    // one item is marked.
    EXPECT_EQ(menu.attrs[11], attrs_with(31, {{27, 27, 22}, {28, 49, 96}, {50, 50, 22}}));
    EXPECT_EQ(menu.attrs[12], attrs_with(31, {{27, 27, 22}, {50, 50, 22}}));
    // The message is gone afterwards.
    EXPECT_EQ(text_at(f.video(), 9, 29, 51), std::string(51, ' '));
    EXPECT_TRUE(attr_run(f.video(), 9, 29, 51, 31));
}

INSTANTIATE_TEST_SUITE_P(Choices, MissingFile, testing::ValuesIn(missing_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(PromptTest, AbortTransferClearsTheScreenAndEndsWithMinusOne) {
    Session& session = f.start();
    keys().type("NOPE.ZIP").press(keys::enter).press(keys::ch('a'));
    std::string work;
    // Abort does not return to the caller. FAIL is reached just when the call comes back normally,
    // and the catch then checks the code that the program would end with.
    try {
        ask_file_name(session, f.direction, work);
        FAIL() << "the program went on";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.code, -1);
        // An exit status holds eight bits, so -1 comes out as 255.
        EXPECT_EQ(exit_status(end.code), 255);
    }
    for (int row = 0; row < screen_rows; ++row) {
        EXPECT_EQ(row_text(f.video(), row), full_row("")) << row;
        EXPECT_EQ(row_attrs(f.video(), row), attrs_with(31, {})) << row;
    }
}

TEST(PickedFile, SplitAtTheLastBackslash) {
    // The directory loses the backslash that separates it from the name. For \A.ZIP that is the
    // one at the start, so the directory is empty and not "\". A name needs no extension to count
    // as one.
    struct {
        const char* picked;
        const char* directory;
        const char* name;
    } const cases[] = {
        {"\\WORK\\SUB\\A.ZIP", "\\WORK\\SUB", "A.ZIP"},
        {"\\A.ZIP", "", "A.ZIP"},
        {"\\WORK\\NONAME", "\\WORK", "NONAME"},
    };
    for (const auto& c : cases) {
        const PickedFile file = split_picked_path(c.picked);
        EXPECT_EQ(file.directory, c.directory) << c.picked;
        EXPECT_EQ(file.name, c.name) << c.picked;
    }
}

} // namespace
} // namespace quorel::test
