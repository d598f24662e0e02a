// SPDX-License-Identifier: MIT
// Every protocol's command line in both directions, as the driver program receives it.
#include "launch/command_line.h"
#include "launch/launch.h"
#include "contract/reserved_names.h"
#include "launch/protocol_table.h"
#include "launch_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace quorel::test {
namespace {

// Launches the protocols a to j as upload and as download and compares what the driver got with a
// table of expected arguments. A case sets the port, speed, paths and typed name; the test puts a
// recording program on drive C:, starts the session, queues the keys and calls launch_protocol.
// The screen is read at the moment it is released to the driver, and the recorded arguments after
// the return. Two further tests work without a session: one holds the protocol table against the
// reserved names, the other checks which argument is marked as the picked file.
struct CommandLineCase {
    const char* label;
    char letter;
    // A menu value, not a Direction; the test turns it into one with direction_of.
    int direction;
    LineSettings line;
    const char* upload_path;
    const char* download_path;
    const char* typed;       // the keys typed in the file-name box, or nullptr when none is asked
    const char* driver_file; // the recording program put into the start directory
    // The row from which the launch screen's rows are counted: the protocol name is at +3, the
    // echoed command line at +4 and +5, and the cursor ends at +6. A case with 7 therefore leaves
    // the cursor in row 13.
    int first_row;
    std::vector<std::string> expected; // the arguments the driver records (elements 1 on)
};

const std::vector<CommandLineCase> command_line_cases = {
    {"cmodem_send_com2_38400", 'a', menu_upload, {2, 38400}, "C:\\UP", "C:\\DL", "X.ZIP", "CMODEM.EXE", 1,
     {"/port=2/tx/baud=38400", "C:\\UP\\X.ZIP"}},
    {"cmodem_receive_root_doubles_backslash", 'a', menu_download, {1, 2400}, "C:\\UP", "C:\\", nullptr,
     "cmodem.exe", 1, {"/port=1/rx/baud=2400", "C:\\\\"}},
    {"jmodem_send", 'b', menu_upload, {1, 2400}, "C:\\UP", "C:\\DL", "X.ZIP", "SUPERK", 7,
     {"p1", "s2400", "sj", "f", "C:\\UP\\X.ZIP"}},
    {"jmodem_receive_empty_name", 'b', menu_download, {2, 9600}, "C:\\UP", "D:\\IN", "", "superk.com", 7,
     {"p2", "s9600", "rj", "f", "D:\\IN\\"}},
    {"kermit_send", 'c', menu_upload, {1, 1200}, "C:\\UP", "C:\\DL", "X.ZIP", "PCKERMIT.EXE", 17,
     {"-s", "C:\\UP\\X.ZIP", "-l", "COM1", "-c", "-b", "1200", "-p", "n", "-m", "31"}},
    {"kermit_receive_as", 'c', menu_download, {2, 9600}, "C:\\UP", "D:\\IN", "A.TXT", "PCKERMIT", 17,
     {"-r", "-a", "D:\\IN\\A.TXT", "-l", "COM2", "-c", "-b", "9600", "-p", "n", "-m", "31"}},
    {"k9xmodem_send", 'd', menu_upload, {2, 4800}, "C:\\UP", "C:\\DL", "X.ZIP", "SUPERK", 7,
     {"p2", "s4800", "sk", "f", "C:\\UP\\X.ZIP"}},
    {"k9xmodem_receive_root", 'd', menu_download, {1, 300}, "C:\\UP", "C:\\", "B.ARC", "SUPERK", 7,
     {"p1", "s300", "rk", "f", "C:\\\\B.ARC"}},
    {"lynx_send_without_speed", 'e', menu_upload, {2, 19200}, "C:\\UP", "C:\\DL", "X.ZIP", "LYNX", 0,
     {"s", "/2", "/S", "/H", "C:\\UP\\X.ZIP"}},
    {"lynx_receive", 'e', menu_download, {1, 2400}, "C:\\UP", "C:\\DL", nullptr, "lynx.exe", 0,
     {"r", "/1", "/S", "/H", "/R", "C:\\DL\\"}},
    {"megalink_send", 'f', menu_upload, {1, 9600}, "C:\\UP", "C:\\DL", "X.ZIP", "MLINK16", 0,
     {"PORT", "1", "SPEED", "9600", "SM", "C:\\UP\\X.ZIP"}},
    {"megalink_receive_no_name", 'f', menu_download, {2, 2400}, "C:\\UP", "D:\\IN", nullptr, "MLINK16", 0,
     {"PORT", "2", "SPEED", "2400", "RM", "D:\\IN\\"}},
    {"super8k_send", 'g', menu_upload, {1, 38400}, "C:\\UP", "C:\\DL", "X.ZIP", "SUPERK", 7,
     {"p1", "s38400", "ss", "f", "C:\\UP\\X.ZIP"}},
    {"super8k_receive", 'g', menu_download, {1, 2400}, "C:\\UP", "C:\\DL", "Y.DAT", "SUPERK", 7,
     {"p1", "s2400", "rs", "f", "C:\\DL\\Y.DAT"}},
    {"ymodem_send", 'h', menu_upload, {2, 2400}, "C:\\UP", "C:\\DL", "X.ZIP", "DSZ", 0,
     {"port", "2", "speed", "2400", "sb", "-y", "C:\\UP\\X.ZIP"}},
    {"ymodem_receive_into_directory", 'h', menu_download, {1, 9600}, "C:\\UP", "C:\\DL", nullptr, "dsz.com", 0,
     {"port", "1", "speed", "9600", "rb", "-y", "C:\\DL"}},
    {"zmodem_send", 'i', menu_upload, {1, 2400}, "C:\\UP", "C:\\DL", "X.ZIP", "DSZ", 0,
     {"port", "1", "speed", "2400", "sz", "C:\\UP\\X.ZIP"}},
    {"zmodem_receive_without_backslash", 'i', menu_download, {2, 38400}, "C:\\UP", "C:\\DL", nullptr, "DSZ", 0,
     {"port", "2", "speed", "38400", "rz", "C:\\DL"}},
    {"mpt_send_speed_twice", 'j', menu_upload, {2, 9600}, "C:\\UP", "C:\\DL", "X.ZIP", "MPT", 0,
     {"E9600", "HF", "N+", "P2", "S9600", "X+", "s", "C:\\UP\\X.ZIP"}},
    {"mpt_receive_r_and_R_plus", 'j', menu_download, {1, 2400}, "C:\\UP", "C:\\DL", nullptr, "MPT.COM", 0,
     {"E2400", "HF", "N+", "P1", "S2400", "X+", "R+", "r", "C:\\DL\\"}},
};

// Failures name the case, not its bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.label; }

class CommandLines : public testing::TestWithParam<CommandLineCase> {};

// The echo after "Command line:" as one text: the rest of row r+4 and all of row r+5.
std::string echo_of(const Video& video, int first_row) {
    // The echo runs over the right edge without a break mark, so the two pieces are joined with
    // nothing between them.
    std::string echo = text_at(video, first_row + 4, 14, screen_cols - 14) + row_text(video, first_row + 5);
    // For a row of blanks the search returns npos, and npos + 1 wraps to 0, so the whole text is
    // erased.
    echo.erase(echo.find_last_not_of(' ') + 1);
    return echo;
}

TEST_P(CommandLines, DriverReceivesExactlyTheRowsArguments) {
    const CommandLineCase& c = GetParam();
    LaunchFixture f;
    // An upload is checked for existence before the driver runs, so the file must be there; a
    // download takes no notice of it.
    write_file(f.scenario.c_root / "UP" / "X.ZIP", "payload");
    const std::filesystem::path record = f.scenario.root / "arguments";
    write_recording_program(f.scenario.c_root / c.driver_file, record);
    Session& session = f.start();
    f.direction = direction_of(c.direction);
    session.line = c.line;
    session.settings.upload_path = c.upload_path;
    session.settings.download_path = c.download_path;
    // An empty name and no name differ: "" still presses Enter in the box, while nullptr queues no
    // key because that launch does not open one.
    if (c.typed) f.scenario.keys().type(c.typed).press(keys::enter);

    std::string echo_at_start;
    int cursor_row = -1, cursor_col = -1;
    std::string protocol_row;
    // The values are copied inside this hook because the screen can change again between the
    // release and the return of launch_protocol.
    f.scenario.machine.display.on_release = [&] {
        echo_at_start = echo_of(f.video(), c.first_row);
        protocol_row = row_text(f.video(), c.first_row + 3);
        cursor_row = f.video().cursor_row;
        cursor_col = f.video().cursor_col;
    };

    const LaunchResult result = launch_protocol(session, f.direction, c.letter);

    ASSERT_TRUE(result.exec.ran()) << result.exec.message;
    EXPECT_EQ(read_lines(record), c.expected);
    EXPECT_TRUE(f.scenario.keys().empty()) << "a file name was asked for but not given";
    // What the screen showed when the driver took over.
    std::string expected_echo = std::string(find_protocol(c.letter)->driver);
    // The echo is expected to start with the driver name from the protocol table, not with the
    // name of the file in the start directory, which is superk.com in one case.
    for (const std::string& argument : c.expected) expected_echo += " " + argument;
    EXPECT_EQ(echo_at_start, expected_echo);
    EXPECT_EQ(protocol_row, full_row("    Protocol: " + std::string(find_protocol(c.letter)->name)));
    // The cursor stands on the row below the two echo rows, where a driver's own output would
    // begin.
    EXPECT_EQ(cursor_row, c.first_row + 6);
    EXPECT_EQ(cursor_col, 0);
}

// The label becomes part of the test's name, so gtest needs it to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(AllProtocols, CommandLines, testing::ValuesIn(command_line_cases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace quorel::test

namespace quorel {
namespace {

// A received file must never take a driver's name: the drivers' list the contract reserves is
// the protocol table's.
TEST(ProtocolTable, EveryDriverIsAReservedName) {
    for (const ProtocolEntry& entry : protocol_table) {
        EXPECT_NE(std::find(driver_names.begin(), driver_names.end(), entry.driver), driver_names.end()) << entry.driver;
        // Tested apart from the list, because this is the function that judges a name. A driver
        // added to the protocol table has to satisfy both checks.
        EXPECT_TRUE(is_reserved_name(entry.driver)) << entry.driver;
    }
}

} // namespace
} // namespace quorel

namespace quorel {
namespace {

// The launch says which argument is the file the user picked: the upload file ({UF}) and
// nothing else, never a directory or a download name.
TEST(PickedArgument, IsTheUploadFileElementOnly) {
    // The two directories differ and the file name is filled in for downloads as well, so a
    // download that marked its own file as picked would be caught.
    CommandLineValues values{"1", "9600", "C:\\UP", "C:\\DL", "F.TXT"};
    for (char letter = 'a'; letter <= 'j'; ++letter) {
        const ProtocolEntry* protocol = find_protocol(letter);
        // ASSERT ends the test here, before a null pointer would be dereferenced below.
        ASSERT_NE(protocol, nullptr);
        const CommandLine send = build_command_line(*protocol, true, values);
        ASSERT_TRUE(send.picked) << letter;
        // `picked` is an index into the arguments, and at() throws if it lies outside them.
        EXPECT_EQ(send.arguments.at(*send.picked), "C:\\UP\\F.TXT") << letter;
        // One occurrence means that the index cannot point to one copy of the path while a second
        // copy goes unmarked.
        EXPECT_EQ(std::count(send.arguments.begin(), send.arguments.end(), "C:\\UP\\F.TXT"), 1) << letter;
        EXPECT_FALSE(build_command_line(*protocol, false, values).picked) << letter;
    }
}

} // namespace
} // namespace quorel
