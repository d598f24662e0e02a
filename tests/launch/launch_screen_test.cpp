// SPDX-License-Identifier: MIT
// The launch screen: banner, protocol, the echoed command line and where the driver starts.
#include "launch/launch_screen.h"
#include "launch_fixture.h"

#include <gtest/gtest.h>

namespace quorel::test {
namespace {

struct ScreenCase {
    int first_row;
    const char* protocol;
    std::vector<std::string> arguments;
    std::vector<std::string> command_rows; // row r+4 onward
};

const ScreenCase screen_cases[] = {
    {0, "ZModem", {"DSZ", "port", "1", "speed", "2400", "rz", "C:\\DL"},
     {"Command line: DSZ port 1 speed 2400 rz C:\\DL"}},
    {1, "CModem", {"CMODEM.EXE", "/port=2/tx/baud=38400", "C:\\UP\\X.ZIP"},
     {"Command line: CMODEM.EXE /port=2/tx/baud=38400 C:\\UP\\X.ZIP"}},
    {7, "JModem", {"SUPERK", "p1", "s2400", "sj", "f", "C:\\UP\\X.ZIP"},
     {"Command line: SUPERK p1 s2400 sj f C:\\UP\\X.ZIP"}},
    // 68 characters with the blanks after each element: the last ones wrap onto row r+5.
    {17, "Kermit", {"PCKERMIT", "-s", "C:\\UPLOADS\\ARCHIVES\\X.ZIP", "-l", "COM1", "-c", "-b", "9600", "-p", "n", "-m", "31"},
     {"Command line: PCKERMIT -s C:\\UPLOADS\\ARCHIVES\\X.ZIP -l COM1 -c -b 9600 -p n -m 3",
      "1"}},
};

// Failures name the case, not its bytes.
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << "first row " << c.first_row; }

class LaunchScreen : public testing::TestWithParam<ScreenCase> {};

TEST_P(LaunchScreen, WholeScreenFromTheFirstRow) {
    const ScreenCase& c = GetParam();
    TestMachine tm;
    Machine m = tm.machine();
    Screen screen(m);
    for (auto& cell : tm.video.cells) cell = {'#', 0x47}; // whatever the menus left

    show_launch_screen(screen, c.first_row, c.protocol, c.arguments);

    std::vector<std::string> expected(screen_rows, full_row(""));
    const int r = c.first_row;
    expected[r] = full_row(std::string(launch_banner_program));
    expected[r + 1] = full_row(std::string(launch_banner_no_board));
    expected[r + 3] = full_row(std::string("    Protocol: ") + c.protocol);
    for (std::size_t i = 0; i < c.command_rows.size(); ++i) expected[r + 4 + i] = full_row(c.command_rows[i]);
    for (int row = 0; row < screen_rows; ++row) {
        EXPECT_EQ(row_text(tm.video, row), expected[row]) << "row " << row;
        EXPECT_EQ(row_attrs(tm.video, row), std::vector<std::uint8_t>(screen_cols, 31)) << "row " << row;
    }
    EXPECT_EQ(tm.video.cursor_row, r + 6);
    EXPECT_EQ(tm.video.cursor_col, 0);
}

INSTANTIATE_TEST_SUITE_P(FirstRows, LaunchScreen, testing::ValuesIn(screen_cases),
                         [](const auto& info) { return "row_" + std::to_string(info.param.first_row); });

// DOS services that know one variable, QUOREL_BOARD.
class BoardDos : public NoDos {
public:
    explicit BoardDos(std::string board) : board_(std::move(board)) {}
    std::optional<std::string> getenv(std::string_view name) override {
        if (name == "QUOREL_BOARD") return board_;
        return std::nullopt;
    }

private:
    std::string board_;
};

struct BoardCase {
    const char* name;
    std::string board;
    std::string row; // the CP437 bytes of row r+1, before the blanks that fill it
};

const BoardCase board_cases[] = {
    {"as_given", "Night Owl BBS  (555) 010-4477", "Night Owl BBS  (555) 010-4477"},
    {"cut_to_80", std::string(75, 'a') + "bcdefghij", std::string(75, 'a') + "bcdef"},
    // UTF-8 becomes the PC's characters, counted as characters when cut; one the PC lacks is '?'.
    {"utf8", "Caf\xc3\xa9 \xe2\x94\x82 \xe2\x82\xac " + std::string(80, 'z'), "Caf\x82 \xb3 ? " + std::string(72, 'z')},
    // Not UTF-8: the bytes are taken as CP437 as they stand.
    {"cp437_bytes", "Caf\x82 BBS", "Caf\x82 BBS"},
    {"set_but_empty", "", ""},
};

class LaunchBoard : public testing::TestWithParam<BoardCase> {};

TEST_P(LaunchBoard, RowBelowTheProgramNameIsTheUsersBoard) {
    const BoardCase& c = GetParam();
    TestMachine tm;
    tm.dos = std::make_unique<BoardDos>(c.board);
    Machine m = tm.machine();
    Screen screen(m);
    show_launch_screen(screen, 17, "Kermit", {"PCKERMIT", "-r"});
    EXPECT_EQ(row_text(tm.video, 17), full_row(std::string(launch_banner_program)));
    std::string shown;
    for (int col = 0; col < screen_cols; ++col) shown += static_cast<char>(tm.video.at(18, col).ch);
    EXPECT_EQ(shown, full_row(c.row));
    EXPECT_EQ(row_attrs(tm.video, 18), std::vector<std::uint8_t>(screen_cols, 31));
}

INSTANTIATE_TEST_SUITE_P(Boards, LaunchBoard, testing::ValuesIn(board_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LaunchScreenMonochrome, ClearsAndWritesInTheMonochromeNormalAttribute) {
    TestMachine tm;
    tm.video.mode = 7;
    Machine m = tm.machine();
    Screen screen(m);
    screen.attr = monochrome_attributes;
    show_launch_screen(screen, 0, "Lynx", {"LYNX", "r", "/1", "/S", "/H", "/R", "C:\\DL\\"});
    EXPECT_EQ(row_text(tm.video, 4), full_row("Command line: LYNX r /1 /S /H /R C:\\DL\\"));
    for (int row = 0; row < screen_rows; ++row)
        EXPECT_EQ(row_attrs(tm.video, row), std::vector<std::uint8_t>(screen_cols, 10)) << "row " << row;
}

} // namespace
} // namespace quorel::test
