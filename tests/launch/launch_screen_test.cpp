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
    expected[r + 1] = full_row(std::string(launch_banner_board));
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
