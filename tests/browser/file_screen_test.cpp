// SPDX-License-Identifier: MIT
#include "browser_fixture.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace quorel::test {
namespace {

namespace fs = std::filesystem;

// Drives the browser's file list with scripted keys and clicks on a temporary drive, then checks
// the screens, the files on disk and the path returned. A test normally makes its files, queues
// the whole script and only then runs the browser, which plays it. Each shoot() copies the screen
// when the script gets there, so the checks on shots come after the run. Unless a file is picked,
// the script has to close the list and then the tree with Escape.
constexpr std::uint8_t list_text = 0x70, list_highlight = 0x1F, list_bright = 0x71;
// The file window: screen rows 3 to 21, columns 28 to 74; lines at column 30 on rows 4 to 20.
constexpr int first_line = 4, last_line = 20, line_col = 30;

// Gives a file a known access and modification time, read as local time. A failed ASSERT here
// returns from this helper only; the calling test is marked failed but runs on.
void set_local_time(const fs::path& file, int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // Lets mktime work out whether daylight saving held on that date; a fixed value could move the
    // hour that the list shows.
    t.tm_isdst = -1;
    const timeval times[2] = {{std::mktime(&t), 0}, {std::mktime(&t), 0}};
    ASSERT_EQ(::utimes(file.c_str(), times), 0);
}

class FileScreenTest : public BrowserTest {
protected:
    // The 44 characters of the line on a screen row.
    static std::string line_at(const Video& v, int r) { return text_at(v, r, line_col, 44); }
    // Collects the names visible on the screen, not the whole list: blank rows are passed over,
    // and files scrolled out of the window are missing.
    static std::vector<std::string> names_on(const Video& v) {
        std::vector<std::string> names;
        for (int r = first_line; r <= last_line; ++r) {
            const std::string name = text(v, r, line_col, 12);
            if (!name.empty()) names.push_back(name);
        }
        return names;
    }
    // Gives -1 when no row is lit and 99 when more than one is, so comparing the result with a row
    // also proves that the highlight is single.
    static int lit_row(const Video& v) {
        int lit = -1;
        for (int r = first_line; r <= last_line; ++r)
            if (v.at(r, line_col).attr == list_highlight) lit = lit < 0 ? r : 99;
        return lit;
    }
    // The attribute letters R H S A of a line.
    static std::string letters(const Video& v, int r) { return text_at(v, r, line_col + 40, 4); }
    // Opens the file list of the tree's line `line` (0 the root) by Down presses and Enter.
    void open_list(int line) {
        keys().press(keys::down, line).press(keys::enter);
    }
    // Asks the DOS layer instead of the screen, so a test can tell a changed file from a changed
    // display.
    std::uint8_t dos_attributes(const std::string& dos_path) {
        std::uint8_t a = 0;
        EXPECT_EQ(scenario.dos().get_attributes(dos_path, a), dos_error::none) << dos_path;
        return a;
    }
};

TEST_F(FileScreenTest, ThePopupListsTheFilesUnderItsPatternWithTheFileBar) {
    make_dirs({"work"});
    make_file("work/a.zip", std::string(1234, 'a'));
    make_file("work/b%.txt", "");
    set_local_time(c("work/a.zip"), 1999, 12, 31, 23, 59, 58);
    set_local_time(c("work/b%.txt"), 2026, 7, 4, 9, 5, 7);
    // A file its owner may not write is listed as read-only, which gives the R checked below.
    fs::permissions(c("work/b%.txt"), fs::perms::owner_write, fs::perm_options::remove);
    open_list(1);
    shoot().press(keys::escape).press(keys::escape);
    browse();
    const Video& v = shots.at(0);
    EXPECT_EQ(row(v, 0), "  File  Sort  Refresh!");
    EXPECT_EQ(text_at(v, 3, 28, 47), "╒══════════════════\\WORK\\*.*══════════════════╕");
    // The title has nine characters in a frame of 47 columns: (47 - 9) / 2 = 19, and 28 + 19 puts
    // it on columns 47 to 55.
    for (int col = 47; col < 56; ++col) EXPECT_EQ(v.at(3, col).attr, list_bright) << col;
    // The attribute letters are taken from the screen itself, so this comparison covers everything
    // on the row but them.
    EXPECT_EQ(text_at(v, 4, 28, 47), "│ A.ZIP            1234 12-31-99 23:59:58 " + letters(v, 4) + "│");
    EXPECT_EQ(text_at(v, 5, 28, 47), "│ B%.TXT              0 07-04-26 09:05:06 " + letters(v, 5) + "│");
    EXPECT_EQ(letters(v, 5).substr(0, 3), "R  ");
    EXPECT_EQ(text_at(v, 21, 28, 47), "╘═════════════════════════════════════════════╛");
    for (int col = line_col; col < line_col + 44; ++col) {
        EXPECT_EQ(v.at(4, col).attr, list_highlight) << col;
        EXPECT_EQ(v.at(5, col).attr, list_text) << col;
    }
    EXPECT_EQ(v.at(4, 29).attr, list_text);
    // The drop shadow beside and below the window.
    EXPECT_NE(v.at(10, 75).attr, 0x1F);
    EXPECT_NE(v.at(22, 40).attr, 0x1F);
}

// The cases run one after another on the same kit and state, so each also shows that the pick
// before it left the browser fit to open again. The tree's lines are the root (0), WORK (1) and
// SUB (2).
TEST_F(FileScreenTest, EnterPicksThePathOfTheHighlightedFile) {
    const struct {
        int tree_line;
        int downs;
        const char* picked;
    } cases[] = {
        {0, 1, "\\B.ZIP"},
        {0, 0, "\\A.ZIP"},
        {2, 0, "\\WORK\\SUB\\A.ZIP"},
        {1, 0, "\\WORK\\W.TXT"},
    };
    make_dirs({"work/sub"});
    make_file("a.zip");
    make_file("b.zip");
    make_file("work/w.txt");
    make_file("work/sub/a.zip");
    start();
    for (const auto& c : cases) {
        open_list(c.tree_line);
        keys().press(keys::down, c.downs).press(keys::enter);
        EXPECT_EQ(browse_for_file(*kit, state), c.picked);
        // No key may be left over: the Enter on the file has to end the browser by itself.
        EXPECT_TRUE(keys().empty());
        // The file window and the tree window are gone; the file bar stays on row 0.
        EXPECT_EQ(kit->current, 0);
        EXPECT_EQ(row(0), "  File  Sort  Refresh!");
        EXPECT_EQ(kit->left_click_key, key::enter);
        // Only window 0, the whole screen, may remain. A file or tree window left open would raise
        // the count.
        int windows = 0;
        for (const auto& w : kit->windows) windows += w.has_value();
        EXPECT_EQ(windows, 1);
    }
}

TEST_F(FileScreenTest, EscGoesBackToTheTreeWithItsHighlightWhereItWas) {
    make_dirs({"a", "b", "c"});
    make_file("b/one.txt");
    keys().press(keys::down, 2);
    shoot();
    // The Down is pressed inside the list, where B has a single file, and must not move the tree's
    // highlight behind it.
    keys().press(keys::enter).press(keys::down).press(keys::escape);
    shoot().press(keys::escape);
    browse();
    ASSERT_EQ(shots.size(), 2u);
    for (int r = 1; r < 25; ++r) EXPECT_EQ(row(shots[1], r), row(shots[0], r)) << r;
    EXPECT_EQ(row(shots[1], 0), "  Directory  Refresh!");
    EXPECT_EQ(shots[1].at(4, 6).attr, 0x70) << "B still highlighted";
}

// The first Enter brings up the message and the second puts it away. One Escape then ends the run,
// because no file list was opened.
TEST_F(FileScreenTest, AnEmptyDirectorySaysSoAndStaysOnTheTree) {
    make_dirs({"empty"});
    open_list(1);
    shoot().press(keys::enter);
    shoot().press(keys::escape);
    browse();
    ASSERT_EQ(shots.size(), 2u);
    bool said = false;
    // Looks through all 25 rows, so the test does not depend on where the message is placed.
    for (int r = 0; r < 25; ++r) said |= row(shots[0], r).find("Directory is empty.") != std::string::npos;
    EXPECT_TRUE(said);
    EXPECT_EQ(row(shots[1], 0), "  Directory  Refresh!");
    EXPECT_EQ(row(shots[1], 3), "   └──EMPTY");
    EXPECT_EQ(shots[1].at(3, 6).attr, 0x70);
}

// One script changes the order three times and reopens the list in between, so the sort key and
// direction must live in the browser's state and not in the open list. The sizes are 10, 20, 30
// and 20, which leaves B and D level by size.
TEST_F(FileScreenTest, SortKeysAndReverseSortReorderTheListAndKeepTheirMarksForTheRun) {
    // Directory order is host-name order: a, b, c, d.
    make_file("a.txt", std::string(10, 'x'));
    make_file("b.txt", std::string(20, 'x'));
    make_file("c.txt", std::string(30, 'x'));
    make_file("d.txt", std::string(20, 'x'));
    open_list(0);
    keys().press(keys::alt('s')).press(keys::ch('s')); // by Size
    shoot();
    keys().press(keys::alt('s')).press(keys::ch('r')); // Reverse Sort
    shoot();
    keys().press(keys::escape).press(keys::enter);    // leave, open again
    shoot();
    keys().press(keys::alt('s')).press(keys::ch('n')); // by Name, still reversed
    shoot().press(keys::escape).press(keys::escape);
    browse();
    ASSERT_EQ(shots.size(), 4u);
    using names = std::vector<std::string>;
    EXPECT_EQ(names_on(shots[0]), (names{"A.TXT", "B.TXT", "D.TXT", "C.TXT"}));
    EXPECT_EQ(names_on(shots[1]), (names{"C.TXT", "B.TXT", "D.TXT", "A.TXT"})); // level sizes keep their order
    EXPECT_EQ(names_on(shots[2]), (names{"C.TXT", "B.TXT", "D.TXT", "A.TXT"}));
    EXPECT_EQ(names_on(shots[3]), (names{"D.TXT", "C.TXT", "B.TXT", "A.TXT"}));
    // Each reordering, and the reopening, puts the highlight on the first row instead of following
    // the file that had it.
    for (const Video& v : shots) EXPECT_EQ(lit_row(v), first_line);
    EXPECT_EQ(state.sort.key, 21);
    EXPECT_EQ(state.sort.direction, -1);
    const auto& sort_items = state.file_bar.at(1).pull_down;
    std::vector<bool> marks;
    for (const auto& item : sort_items) marks.push_back(item.checked);
    // The mark moves from one sort key to another, while Reverse Sort keeps its own. After by
    // Name, still reversed, the first and the last entries are marked.
    EXPECT_EQ(marks, (std::vector<bool>{true, false, false, false, true}));
}

TEST_F(FileScreenTest, AltRRefreshesTheListAtOnce) {
    make_file("b.txt");
    open_list(0);
    // The file is made when the script gets here, after the list was read. Made directly in the
    // test, it would be there before the browser starts and the refresh would prove nothing.
    keys().then([&] { make_file("a.txt"); }).press(keys::down); // stays on B.TXT: one file shown
    keys().press(keys::alt('r'));
    shoot().press(keys::down);
    shoot().press(keys::escape).press(keys::escape);
    browse();
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(names_on(shots[0]), (std::vector<std::string>{"A.TXT", "B.TXT"}));
    EXPECT_EQ(lit_row(shots[0]), first_line);
    EXPECT_EQ(lit_row(shots[1]), first_line + 1) << "the arrows work right after the refresh";
}

// The window is 19 rows high, so a page is 19 - 3 = 16 lines while 17 files fit. Page Down from
// F100 lights F116 on the last row without scrolling; one more Down scrolls by a line, bringing
// F101 to the top and F117 to the bottom.
TEST_F(FileScreenTest, PagesAreHeightMinusThreeAndTheListScrollsInsideTheFrame) {
    for (int i = 0; i < 40; ++i) make_file("f" + std::to_string(100 + i) + ".txt");
    open_list(0);
    keys().press(keys::page_down);
    shoot();
    keys().press(keys::down);
    shoot();
    keys().press(keys::end);
    shoot();
    keys().press(keys::home);
    shoot().press(keys::escape).press(keys::escape);
    browse();
    ASSERT_EQ(shots.size(), 4u);
    EXPECT_EQ(lit_row(shots[0]), last_line); // 16 steps from the first row
    EXPECT_EQ(text(shots[0], last_line, line_col, 12), "F116.TXT");
    EXPECT_EQ(lit_row(shots[1]), last_line);
    EXPECT_EQ(text(shots[1], first_line, line_col, 12), "F101.TXT");
    EXPECT_EQ(text(shots[1], last_line, line_col, 12), "F117.TXT");
    EXPECT_EQ(text(shots[2], last_line, line_col, 12), "F139.TXT");
    EXPECT_EQ(text(shots[3], first_line, line_col, 12), "F100.TXT");
    EXPECT_EQ(lit_row(shots[3]), first_line);
    for (const Video& v : shots) {
        EXPECT_EQ(text_at(v, 3, 28, 1), "╒") << "the frame does not scroll";
        EXPECT_EQ(text_at(v, 21, 28, 1), "╘");
    }
}

TEST_F(FileScreenTest, TogglesChangeTheFileOnDiskAndKeepTheHighlight) {
    make_file("a.txt");
    make_file("b.txt");
    open_list(0);
    keys().press(keys::down);
    keys().press(keys::alt('f')).press(keys::ch('a')).press(keys::ch('r')); // toggle Read-Only
    shoot();
    keys().press(keys::alt('f')).press(keys::ch('a')).press(keys::ch('h')); // toggle Hidden/System
    shoot();
    // The same two toggles again take back what the first pair set, so the letters and the disk
    // must end as they began.
    keys().press(keys::alt('f')).press(keys::ch('a')).press(keys::ch('r'));
    keys().press(keys::alt('f')).press(keys::ch('a')).press(keys::ch('h'));
    shoot().press(keys::escape).press(keys::escape);
    browse();
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(lit_row(shots[0]), first_line + 1);
    EXPECT_EQ(letters(shots[0], first_line + 1).substr(0, 1), "R");
    EXPECT_EQ(letters(shots[1], first_line + 1).substr(0, 3), "RHS");
    EXPECT_EQ(lit_row(shots[1]), first_line + 1);
    EXPECT_EQ(letters(shots[2], first_line + 1).substr(0, 3), "   ");
    EXPECT_EQ(letters(shots[2], first_line).substr(0, 3), "   ") << "the other file untouched";
    EXPECT_TRUE((fs::status(c("b.txt")).permissions() & fs::perms::owner_write) != fs::perms::none);
    // The mask 0x07 covers read-only, hidden and system together.
    EXPECT_EQ(dos_attributes("\\B.TXT") & 0x07, 0);
}

// The refresh between the two toggles makes the list read the attributes from disk again, so the
// second toggle starts from what was really stored.
TEST_F(FileScreenTest, ToggleHiddenSystemOnAHiddenFileClearsBoth) {
    make_file("a.txt");
    open_list(0);
    keys().press(keys::alt('f')).press(keys::ch('a')).press(keys::ch('h')); // neither set: sets both
    keys().press(keys::alt('r'));                                           // Refresh!: as on disk
    shoot();
    keys().press(keys::alt('f')).press(keys::ch('a')).press(keys::ch('h'));
    shoot().press(keys::escape).press(keys::escape);
    browse();
    const std::uint8_t on_disk = dos_attributes("\\A.TXT");
    EXPECT_EQ(on_disk & 0x06, 0);
    ASSERT_EQ(shots.size(), 2u);
    // Where the hidden and system bits cannot be stored, the refreshed line lacks them and the
    // second toggle would set them again, so the screen check is skipped. The check on the disk
    // above holds in both cases.
    if (letters(shots[0], first_line).substr(1, 2) != "HS") GTEST_SKIP() << "this file system keeps no DOS attributes";
    EXPECT_EQ(letters(shots[1], first_line).substr(1, 2), "  ");
}

TEST_F(FileScreenTest, ReadOnlyToggleReachesTheDisk) {
    make_file("a.txt");
    open_list(0);
    keys().press(keys::alt('f')).press(keys::ch('a')).press(keys::ch('r'));
    // Checked from within the script while the list is still open, which shows that the toggle
    // writes at once and not when the browser closes.
    keys().then([&] {
        EXPECT_TRUE((fs::status(c("a.txt")).permissions() & fs::perms::owner_write) == fs::perms::none);
        EXPECT_EQ(dos_attributes("\\A.TXT") & 0x01, 0x01);
    });
    keys().press(keys::escape).press(keys::escape);
    browse();
}

// The six shots are the copy question, the copy's output, the list again, the delete question, the
// output after the delete, and the list read anew. Space and Enter each answer a pause on the
// output screen.
TEST_F(FileScreenTest, CopyAndDeleteRunOnTheOutputScreenWhichKeepsItsHistory) {
    make_dirs({"work"});
    make_file("work/a.zip", "payload");
    make_file("work/b.zip", "other");
    open_list(1);
    keys().press(keys::alt('f')).press(keys::ch('c'));
    shoot();
    keys().type("\\COPY.ZIP").press(keys::enter);
    shoot().press(keys::space);
    shoot();
    keys().press(keys::alt('f')).press(keys::ch('d'));
    shoot().press(keys::enter); // the box starts on Yes
    shoot().press(keys::enter);
    shoot().press(keys::escape).press(keys::escape);
    browse();
    ASSERT_EQ(shots.size(), 6u);
    bool asked = false;
    for (int r = 0; r < 25; ++r) asked |= row(shots[0], r).find("Copy to?") != std::string::npos;
    EXPECT_TRUE(asked);
    // The output screen: the command framed by line feeds from its top-left corner.
    EXPECT_EQ(row(shots[1], 0), "");
    EXPECT_EQ(row(shots[1], 1), "copy \\WORK\\A.ZIP \\COPY.ZIP");
    int pause_row = -1;
    // Where the pause line stands depends on how much the command printed, so its row is searched
    // for and kept for the later check.
    for (int r = 2; r < 25; ++r)
        if (row(shots[1], r) == "Press a key to continue...") pause_row = r;
    EXPECT_GT(pause_row, 2) << screen_dump(shots[1]);
    EXPECT_EQ(read_file(c("COPY.ZIP")), "payload");
    // Back on the file list with the highlight where it was.
    EXPECT_EQ(text(shots[2], first_line, line_col, 12), "A.ZIP");
    EXPECT_EQ(lit_row(shots[2]), first_line);
    EXPECT_EQ(row(shots[2], 0), "  File  Sort  Refresh!");
    bool question = false;
    for (int r = 0; r < 25; ++r) question |= row(shots[3], r).find("Delete Selected Files?") != std::string::npos;
    EXPECT_TRUE(question);
    // The second command's output below the first one's.
    EXPECT_EQ(row(shots[4], 1), "copy \\WORK\\A.ZIP \\COPY.ZIP");
    bool deleted_shown = false;
    // Searching from the first pause downwards makes sure the second command was written below the
    // first one's output and not over it.
    for (int r = pause_row; r < 25; ++r) deleted_shown |= row(shots[4], r) == "del \\WORK\\A.ZIP";
    EXPECT_TRUE(deleted_shown) << screen_dump(shots[4]);
    EXPECT_FALSE(fs::exists(c("work/a.zip")));
    // Read again after the delete.
    EXPECT_EQ(names_on(shots[5]), std::vector<std::string>{"B.ZIP"});
    EXPECT_EQ(lit_row(shots[5]), first_line);
}

// Backs out in three ways: Escape after a destination was typed, Escape at the delete question,
// and N at the same question. Both files must still be listed afterwards.
TEST_F(FileScreenTest, CancelledCommandsRunNothing) {
    make_file("a.zip", "a");
    make_file("b.zip", "b");
    open_list(0);
    keys().press(keys::alt('f')).press(keys::ch('c')).type("X.ZIP").press(keys::escape);
    keys().press(keys::alt('f')).press(keys::ch('d')).press(keys::escape);
    keys().press(keys::alt('f')).press(keys::ch('d')).press(keys::ch('n'));
    shoot().press(keys::escape).press(keys::escape);
    browse();
    // The value is still -1 because no command ran; after a real delete, another test finds it
    // above 0.
    EXPECT_EQ(state.output_screen, -1) << "the output screen never showed";
    EXPECT_FALSE(fs::exists(c("X.ZIP")));
    EXPECT_TRUE(fs::exists(c("a.zip")));
    EXPECT_EQ(names_on(shots.at(0)), (std::vector<std::string>{"A.ZIP", "B.ZIP"}));
}

// Read as a shell line, the typed text would end the copy at the ampersand and start a delete of
// all files. Both files keeping their contents shows it was taken as one name.
TEST_F(FileScreenTest, ATypedDestinationIsAFileNameNotACommand) {
    make_file("a.zip", "a");
    make_file("b.zip", "b");
    open_list(0);
    keys().press(keys::alt('f')).press(keys::ch('c')).type("A: & del *.*").press(keys::enter).press(keys::enter);
    keys().press(keys::escape).press(keys::escape);
    browse();
    EXPECT_EQ(read_file(c("a.zip")), "a");
    EXPECT_EQ(read_file(c("b.zip")), "b");
}

TEST_F(FileScreenTest, AfterTheLastFileIsDeletedNothingActsOnAnEntry) {
    make_dirs({"work"});
    make_file("work/only.txt");
    make_file("keep.txt");
    open_list(1);
    // The first Enter accepts Yes in the delete box, the second answers the pause on the output
    // screen.
    keys().press(keys::alt('f')).press(keys::ch('d')).press(keys::enter).press(keys::enter);
    shoot();
    // With no entry left, Enter, Down, Copy and the attribute toggle each have nothing to act on.
    // Each must beep and leave the list open, which the second shot and the count of four confirm.
    keys().press(keys::enter).press(keys::down).press(keys::alt('f')).press(keys::ch('c'));
    keys().press(keys::alt('f')).press(keys::ch('a')).press(keys::ch('r'));
    shoot().press(keys::escape);
    shoot().press(keys::escape);
    browse();
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(text(shots[0], first_line, line_col, 20), "Directory is empty.");
    EXPECT_EQ(text(shots[1], first_line, line_col, 20), "Directory is empty.");
    EXPECT_EQ(scenario.machine.speaker.beeps, 4); // Enter, Down, Copy and the toggle
    EXPECT_GT(state.output_screen, 0);
    EXPECT_EQ(row(shots[2], 0), "  Directory  Refresh!");
    EXPECT_TRUE(fs::exists(c("keep.txt")));
}

TEST_F(FileScreenTest, FileStatisticsCountBytesAndWholeClusters) {
    make_dirs({"work"});
    for (const char* name : {"work/a", "work/b", "work/c"}) make_file(name, "1");
    DiskFree free;
    ASSERT_EQ(scenario.dos().disk_free(2, free), dos_error::none);
    // Each one-byte file takes a whole cluster. With clusters of 4096 bytes, the three files hold
    // 3 bytes but use 12288 on disk.
    const std::uint64_t space = 3ull * free.bytes_per_cluster;
    open_list(1);
    keys().press(keys::alt('f')).press(keys::ch('s'));
    shoot().press(keys::enter);
    shoot().press(keys::escape).press(keys::escape);
    browse();
    ASSERT_EQ(shots.size(), 2u);
    const Video& v = shots[0];
    EXPECT_EQ(text_at(v, 8, 15, 1), "╒");
    EXPECT_EQ(text_at(v, 15, 15, 1), "╘");
    EXPECT_EQ(text(v, 10, 17, 40), "3 Files");
    EXPECT_EQ(text(v, 12, 17, 40), "Total:               3 bytes  (0.0K)");
    char disk[80];
    std::snprintf(disk, sizeof disk, "Disk space:   %8llu bytes", static_cast<unsigned long long>(space));
    EXPECT_EQ(text(v, 13, 17, 28), disk);
    // The figure in parentheses changes with the cluster size of the disk under test, so only its
    // opening is checked.
    EXPECT_EQ(text(v, 13, 47, 12).substr(0, 1), "(");
    EXPECT_EQ(names_on(shots[1]), (std::vector<std::string>{"A", "B", "C"}));
}

// A left click reaches the program as the key in left_click_key, so that key has to change with
// the open list and change back on the tree. The single click here only highlights, and the run
// ends by Escape with no path.
TEST_F(FileScreenTest, SpaceIsTheLeftClickKeyWhileTheListIsOpenAndOneClickPicksNothing) {
    make_file("a.zip");
    start();
    mouse_on(*kit);
    open_list(0);
    keys().then([&] { EXPECT_EQ(kit->left_click_key, key::space); });
    keys().press(keys::click(first_line, 40)).press(keys::escape);
    keys().then([&] { EXPECT_EQ(kit->left_click_key, key::enter); });
    keys().press(keys::escape);
    EXPECT_EQ(browse(), std::nullopt);
    EXPECT_EQ(scenario.machine.speaker.beeps, 0);
}

TEST_F(FileScreenTest, AClickMovesTheHighlightAndASecondClickOnItPicksTheFile) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) make_file(name);
    start();
    mouse_on(*kit);
    open_list(0);
    keys().press(keys::click(first_line + 2, line_col + 5));
    shoot().press(keys::click(first_line + 5, line_col)); // below the last file: nothing
    shoot().press(keys::click(2, 3));                     // outside the list: nothing
    // Up has already lit B, so the click on it moves nothing, yet it still counts as a first click
    // because a key came before it.
    shoot().press(keys::up).press(keys::click(first_line + 1, 60)); // a key between: a first click
    // Lands on another column of the same row, so the second click has to match the line, not the
    // exact cell.
    shoot().press(keys::click(first_line + 1, 35));                 // the second: the pick
    EXPECT_EQ(browse(), std::optional<std::string>("\\B.TXT"));
    ASSERT_EQ(shots.size(), 4u);
    // The highlighted row at each shot: C after the first click, unchanged by the two clicks that
    // hit no file, then B.
    const int lit[] = {first_line + 2, first_line + 2, first_line + 2, first_line + 1};
    for (std::size_t i = 0; i < shots.size(); ++i) EXPECT_EQ(lit_row(shots[i]), lit[i]) << i;
    EXPECT_EQ(scenario.machine.speaker.beeps, 0);
}

TEST_F(FileScreenTest, AClickOnTheBarOpensTheEntryUnderIt) {
    make_file("a.txt", std::string(30, 'x'));
    make_file("b.txt", std::string(10, 'x'));
    start();
    mouse_on(*kit);
    open_list(0);
    // Column 9 falls within the word Sort, which takes columns 8 to 11 of the bar.
    keys().press(keys::click(0, 9)).press(keys::ch('s')); // Sort, by Size
    shoot().press(keys::escape).press(keys::escape);
    browse();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(names_on(shots[0]), (std::vector<std::string>{"B.TXT", "A.TXT"}));
}

// Button 5 is the wheel turned down and button 4 turned up: three steps down and one up leave the
// highlight on F102. A page of 16 lights F118 on the last row and scrolls F102 to the top, and a
// page back returns to F102, now on the first row.
TEST_F(FileScreenTest, TheWheelMovesByLinesAndAClickOnTheScrollBarPages) {
    for (int i = 0; i < 40; ++i) make_file("f" + std::to_string(100 + i) + ".txt");
    start();
    mouse_on(*kit);
    open_list(0);
    keys().press(keys::click(10, 40, 5), 3).press(keys::click(10, 40, 4));
    shoot().press(keys::click(last_line, 74)); // the frame's column below the thumb: a page down
    shoot().press(keys::click(first_line, 74)); // above the thumb: a page up
    shoot().press(keys::escape).press(keys::escape);
    browse();
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(lit_row(shots[0]), first_line + 2);
    EXPECT_EQ(text(shots[0], first_line + 2, line_col, 12), "F102.TXT");
    EXPECT_EQ(lit_row(shots[1]), last_line);
    EXPECT_EQ(text(shots[1], last_line, line_col, 12), "F118.TXT"); // 16 steps on from F102
    EXPECT_EQ(lit_row(shots[2]), first_line);
    EXPECT_EQ(text(shots[2], first_line, line_col, 12), "F102.TXT");
}

} // namespace
} // namespace quorel::test
