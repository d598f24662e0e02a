// SPDX-License-Identifier: MIT
// After the driver: the Transfer Complete screen and its tone, or the report of a driver that
// could not be started.
#include "main/transfer_complete.h"

#include "launch/launch_fixture.h"
#include "main_scenario.h"

#include <sys/stat.h>

#include <map>

namespace quorel {
namespace {

using namespace test;

std::string trimmed(std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Download, ZModem (the first line of "ia"): DSZ runs in the current directory.
struct TransferScenario : MainScenario {
    TransferScenario() { record = root / "args.txt"; }
    // `note` is a shell command that writes the driver's note, if any.
    void driver(int status, std::string_view log = {}, std::string_view note = {}) {
        std::string script = "#!/bin/sh\n: > '" + record.string() + "'\n"
                             "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record.string() + "'; done\n";
        if (!log.empty()) script += "printf '%s' '" + std::string(log) + "' > \"$DSZLOG\"\n";
        if (!note.empty()) script += std::string(note) + " > \"$QUOREL_NOTE\"\n";
        script += "exit " + std::to_string(status) + "\n";
        write_file(c_root / "dsz", script);
        std::filesystem::permissions(c_root / "dsz", std::filesystem::perms::owner_all);
    }
    void download_zmodem() { keys().press(keys::ch('d')).press(keys::ch('a')); }
    std::filesystem::path record;
};

TEST(TransferComplete, ScreenToneAndExit) {
    TransferScenario s;
    s.driver(0);
    s.download_zmodem();
    Video during;
    s.keys().wait_ms(10 * tick_ms);
    s.snapshot(during);
    s.keys().press(keys::space);
    ASSERT_EQ(s.run(), 0);
    EXPECT_EQ(read_lines(s.record),
              (std::vector<std::string>{"port", "1", "speed", "2400", "rz", "C:\\DOWN"}));

    for (int row = 0; row < 25; ++row) {
        // The driver wrote no log, so its status is what the screen tells.
        const std::string status = "Driver DSZ ended with status 0";
        const std::string expected = row == 10   ? padded(std::string(29, ' ') + " Transfer Complete ")
                                     : row == 12 ? padded(std::string((80 - status.size()) / 2, ' ') + status)
                                     : row == 14 ? padded(std::string(33, ' ') + "Press any key")
                                                 : padded("");
        EXPECT_EQ(row_text(during, row), expected) << row;
    }
    EXPECT_TRUE(attr_run(during, 10, 29, 19, 207));
    EXPECT_TRUE(attr_run(during, 10, 0, 29, 31));
    EXPECT_TRUE(attr_run(during, 10, 48, 32, 31));
    EXPECT_TRUE(attr_run(during, 14, 0, 80, 31)) << "Press any key is in the normal attribute";
    EXPECT_FALSE(during.cursor_visible);

    const auto& tones = s.machine.speaker.tones;
    ASSERT_GE(tones.size(), 10u);
    for (std::size_t i = 0; i < tones.size(); ++i) EXPECT_EQ(tones[i], 100 + static_cast<int>(i));
    EXPECT_FALSE(s.machine.speaker.on);
    EXPECT_EQ(s.keys().keys_read, 2) << "the key that ends the tone is not read";
    s.expect_common_end();
}

TEST(TransferComplete, SweepTurnsAtFiveHundredAndHundred) {
    TransferScenario s;
    s.driver(0);
    s.download_zmodem();
    s.keys().wait_ms(900 * tick_ms).press(keys::space);
    ASSERT_EQ(s.run(), 0);
    const auto& tones = s.machine.speaker.tones;
    ASSERT_GE(tones.size(), 850u);
    EXPECT_EQ(tones[399], 499);
    EXPECT_EQ(tones[400], 500);
    EXPECT_EQ(tones[401], 499);
    EXPECT_EQ(tones[800], 100);
    EXPECT_EQ(tones[801], 101);
    EXPECT_EQ(s.machine.clock.slept_ms, tones.size() * tick_ms) << "one tick a step, never a busy loop";
}

std::string centred(const std::string& text) { return std::string((80 - text.size()) / 2, ' ') + text; }
std::string file_row(const std::string& line) { return std::string(10, ' ') + line; }

// Rows 11 to 24 with their trailing blanks cut.
std::vector<std::string> lower_rows(const Video& video) {
    std::vector<std::string> rows;
    for (int row = 11; row < 25; ++row) {
        std::string text = row_text(video, row);
        text.erase(text.find_last_not_of(' ') + 1);
        rows.push_back(text);
    }
    return rows;
}

TEST(TransferComplete, DriverStatusNoteFileResultsAndPressAnyKey) {
    std::string twelve_files;
    for (int i = 0; i < 12; ++i)
        twelve_files += "Z 1 2400 bps 1 cps 0 errors 0 1024 C:\\DOWN\\F" + std::to_string(i) + ".ZIP\n";
    std::map<int, std::string> many_rows{{22, file_row("... and 4 more")}, {24, centred("Press any key")}};
    for (int i = 0; i < 8; ++i)
        many_rows[14 + i] = file_row("F" + std::to_string(i) + ".ZIP                              1 bytes       1 cps  received");
    struct Case {
        const char* name;
        int status;
        std::string log;
        const char* note; // shell command writing the note
        std::map<int, std::string> rows; // row: text, every other row of 11 to 24 blank
    };
    const std::string status0 = centred("Driver DSZ ended with status 0");
    const Case cases[] = {
        {"status 1, no log", 1, "", "",
         {{12, centred("Driver DSZ ended with status 1")}, {14, centred("Press any key")}}},
        {"status 0, no log", 0, "", "", {{12, status0}, {14, centred("Press any key")}}},
        {"status 0, a received file", 0, "Z 1024 2400 bps 240 cps 0 errors 0 1024 C:\\DOWN\\A.ZIP -1\n", "",
         {{14, file_row("A.ZIP                            1024 bytes     240 cps  received")},
          {16, centred("Press any key")}}},
        {"status 3, a failed file", 3, "E 100 2400 bps 10 cps 9 errors 0 1024 /tmp/B.ZIP -1\n", "",
         {{12, centred("Driver DSZ ended with status 3")},
          {14, file_row("B.ZIP                             100 bytes      10 cps  failed")},
          {16, centred("Press any key")}}},
        // The note's last non-empty line is the driver's reason.
        {"a refusal with a note", 2, "",
         "printf 'starting\\ncannot open the serial line /dev/ttyS7: No such file or directory\\n\\n  \\n'",
         {{12, centred("Driver DSZ ended with status 2")},
          {13, centred("DSZ: cannot open the serial line /dev/ttyS7: No such file or directory")},
          {15, centred("Press any key")}}},
        // A note that names its driver already is not named again.
        {"a note with the driver's name", 1, "", "printf 'DSZ: the transfer ended early\\n'",
         {{12, centred("Driver DSZ ended with status 1")},
          {13, centred("DSZ: the transfer ended early")},
          {15, centred("Press any key")}}},
        // A note too long for a row is cut; its control characters never reach the terminal.
        {"a long note with escapes", 0, "Z 1 2400 bps 1 cps 0 errors 0 1024 A.ZIP\n",
         "printf '\\033]0;pwned\\007 %0100d\\r\\n' 7",
         {{12, status0},
          {13, " DSZ: ?]0;pwned? " + std::string(62, '0')},
          {14, file_row("A.ZIP                               1 bytes       1 cps  received")},
          {16, centred("Press any key")}}},
        {"more files than rows", 0, twelve_files, "", many_rows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransferScenario s;
        s.driver(c.status, c.log, c.note);
        s.download_zmodem();
        Video during;
        s.snapshot(during);
        s.keys().press(keys::space);
        EXPECT_EQ(s.run(), 0) << "the driver ran, so the end is a normal one";
        EXPECT_EQ(text_at(during, 10, 29, 19), " Transfer Complete ");
        const auto rows = lower_rows(during);
        for (int row = 11; row < 25; ++row) {
            const auto expected = c.rows.find(row);
            EXPECT_EQ(rows[static_cast<std::size_t>(row - 11)], expected == c.rows.end() ? "" : expected->second)
                << "row " << row;
        }
    }
}

// A DSZLOG that names a pipe is never handed on (the driver would wait on it for ever): the run
// keeps a log of its own, the results show, and the screen says what became of the setting.
TEST(TransferComplete, AUsersDszlogThatIsAPipeIsSaidAndTheResultsStillShow) {
    TransferScenario s;
    const std::filesystem::path fifo = s.root / "log.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    s.environment["DSZLOG"] = fifo.string();
    s.environment["TMPDIR"] = s.root.path().string();
    s.driver(0, "R 10 2400 bps 5 cps 0 errors 0 1024 C:\\DOWN\\A.ZIP\n");
    s.download_zmodem();
    Video during;
    s.snapshot(during);
    s.keys().press(keys::space);
    EXPECT_EQ(s.run(), 0);
    EXPECT_EQ(lower_rows(during),
              (std::vector<std::string>{"", centred("The DSZLOG you set is not a regular file; Quorel used a log of its own."),
                                        "", file_row("A.ZIP                              10 bytes       5 cps  received"), "",
                                        centred("Press any key"), "", "", "", "", "", "", "", ""}));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST(TransferComplete, ADriverThatCannotStartIsReportedAndEndsWithTwo) {
    TransferScenario s; // no dsz in the directory
    s.download_zmodem();
    Video report;
    s.snapshot(report);
    s.keys().press(keys::enter);
    EXPECT_EQ(s.run(), 2);
    EXPECT_TRUE(s.keys().empty());
    bool complete = false, named = false;
    for (int row = 0; row < 25; ++row) {
        complete |= row_text(report, row).find("Transfer Complete") != std::string::npos;
        named |= row_text(report, row).find("The protocol driver DSZ could not be started.") != std::string::npos;
    }
    EXPECT_FALSE(complete) << screen_dump(report);
    EXPECT_TRUE(named) << screen_dump(report);
    EXPECT_TRUE(s.machine.speaker.tones.empty());
    s.expect_common_end();
}

TEST(TransferComplete, TheReasonANotStartedDriverGivesBeginsWithACapital) {
    MainScenario s("ia", "C:\\UP", "C:\\" + std::string(120, 'D')); // too long a command tail
    write_file(s.c_root / "dsz", "#!/bin/sh\n");
    std::filesystem::permissions(s.c_root / "dsz", std::filesystem::perms::owner_all);
    s.keys().press(keys::ch('d')).press(keys::ch('a'));
    Video report;
    s.snapshot(report);
    s.keys().press(keys::enter);
    EXPECT_EQ(s.run(), 2);
    const std::string reason = "The command line is longer than 125 characters";
    EXPECT_EQ(row_text(report, 11), padded(std::string((80 - reason.size()) / 2, ' ') + reason)) << screen_dump(report);
}

TEST(TransferComplete, AMissingDriversReasonNamesEveryDirectoryOnLinesOfItsOwn) {
    TransferScenario s; // no dsz in the directory, nor among the installed drivers
    const std::filesystem::path installed = s.root.path() / std::string(20, 'i') / "libexec" / "quorel";
    std::filesystem::create_directories(installed);
    s.environment["QUOREL_DRIVER_DIR"] = installed.string();
    s.download_zmodem();
    Video report;
    s.snapshot(report);
    s.keys().press(keys::enter);
    EXPECT_EQ(s.run(), 2);
    std::string shown;
    int row = 11;
    for (; row < 25 && !trimmed(row_text(report, row)).empty(); ++row) shown += (shown.empty() ? "" : " ") + trimmed(row_text(report, row));
    EXPECT_EQ(shown, "DSZ: no such program in C:\\, nor in " + installed.string()) << screen_dump(report);
    EXPECT_GT(row, 12) << "a reason wider than the screen takes two lines";
    EXPECT_EQ(trimmed(row_text(report, row + 1)), "Press any key to end Quorel.") << screen_dump(report);
}

TEST(TransferComplete, FileLineFormat) {
    struct Case {
        TransferLogEntry entry;
        Direction direction;
        std::string line;
        TextEncoding encoding = TextEncoding::utf8;
    };
    constexpr std::uint64_t most = 18446744073709551615ull;
    auto entry = [](char status, std::optional<std::uint64_t> bytes, std::optional<std::uint64_t> cps,
                    std::string file) {
        TransferLogEntry e;
        e.status = status;
        e.bytes = bytes;
        e.cps = cps;
        e.file = std::move(file);
        return e;
    };
    const std::vector<Case> cases{
        {entry('S', 5, 1, "C:\\UP\\X.TXT"), Direction::upload,
         "X.TXT                               5 bytes       1 cps  sent"},
        {entry('R', 123456789012ull, 3840, "/srv/files/a_rather_long_host_file_name.tar.gz"), Direction::download,
         "a_rather_long_host_file_ 123456789012 bytes    3840 cps  received"},
        {entry('L', 0, 0, "Y"), Direction::download, "Y                                   0 bytes       0 cps  failed"},
        {entry('R', 10, 5, "C:\\DL\\my file 2.zip"), Direction::download,
         "my file 2.zip                      10 bytes       5 cps  received"},
        // Figures unknown or too wide for their columns: the columns widen, the name gives way,
        // the outcome always shows and fields never touch.
        {entry('R', std::nullopt, std::nullopt, "A.ZIP"), Direction::download,
         "A.ZIP                               ? bytes       ? cps  received"},
        {entry('R', 1234567890123456ull, 1234567, "A.ZIP"), Direction::download,
         "A.ZIP                    1234567890123456 bytes 1234567 cps  received"},
        {entry('R', most, 9999999, "/srv/my big file name with blanks.zip"), Direction::download,
         "my big file name with 18446744073709551615 bytes 9999999 cps  received"},
        {entry('S', most, most, "C:\\UP\\ABCDEFGHIJ.ZIP"), Direction::upload,
         "ABCDEFGHIJ.Z 18446744073709551615 bytes 18446744073709551615 cps  sent"},
        {entry('E', most, most, "C:\\UP\\ABCDEFGHIJ.ZIP"), Direction::download,
         "ABCDEFGHIJ 18446744073709551615 bytes 18446744073709551615 cps  failed"},
        {entry('R', most, most, "C:\\UP\\ABCDEFGHIJ.ZIP"), Direction::download,
         "ABCDEFGH 18446744073709551615 bytes 18446744073709551615 cps  received"},
        // What is left of control characters after decoding never reaches the terminal.
        {entry('R', 1, 1, "C:\\DL\\EVIL\x1b[2J\n\x07\x7f.TXT"), Direction::download,
         "EVIL?[2J???.TXT                     1 bytes       1 cps  received"},
        // A C1 control (CSI, in UTF-8 or as a lone byte) is a control too; UTF-8 is shown as
        // the PC's own characters (\x82 is CP437's e acute).
        {entry('R', 1, 1, "C:\\DL\\caf\xc3\xa9 \xc2\x9b[2J \x9b.TXT"), Direction::download,
         "caf\x82 ?[2J ?.TXT" "                     1 bytes       1 cps  received"},
        // In a locale of one byte a character, its letters are kept and its C1 controls are not.
        {entry('R', 1, 1, "C:\\DL\\caf\xe9 \x9b[2J.TXT"), Direction::download,
         "caf\xe9 ?[2J.TXT" "                       1 bytes       1 cps  received", TextEncoding::single_byte},
    };
    for (const Case& c : cases) {
        const std::string line = transfer_file_line(c.entry, c.direction, c.encoding);
        EXPECT_EQ(line, c.line);
        EXPECT_LE(line.size(), 70u) << "from column 10 to column 79 at most: " << line;
    }
}

} // namespace
} // namespace quorel

namespace quorel {
namespace {

using namespace test;

// The tools' text never reached the screen while the driver ran; Transfer Complete names the
// key that shows it, harmless, with the driver's note as its last line, and goes back.
TEST(TransferComplete, LShowsTheToolsKeptTextEndingWithTheNote) {
    TransferScenario s;
    write_file(s.c_root / "dsz", "#!/bin/sh\n"
                                 "echo 'rz waiting to receive.'\n"
                                 "printf 'Receiving: \\033]0;owned\\007A.ZIP\\n' >&2\n"
                                 "printf 'Bytes received: 10\\rBytes received: 20\\r\\n' >> \"$QUOREL_MESSAGES\"\n"
                                 "echo 'DSZ: the transfer ended early' > \"$QUOREL_NOTE\"\n"
                                 "exit 1\n");
    std::filesystem::permissions(s.c_root / "dsz", std::filesystem::perms::owner_all);
    s.download_zmodem();
    Video complete, messages, back;
    s.snapshot(complete);
    s.keys().type("l");
    s.snapshot(messages);
    s.keys().press(keys::escape);
    s.snapshot(back);
    s.keys().press(keys::space);
    ASSERT_EQ(s.run(), 0);

    const std::string prompt = "Press any key to end, L for the tools' messages";
    EXPECT_EQ(row_text(complete, 15), padded(centred(prompt)));
    EXPECT_EQ(row_text(messages, 0), padded(std::string(24, ' ') + " Messages of the transfer tools "));
    EXPECT_EQ(row_text(messages, 1), padded("rz waiting to receive."));
    EXPECT_EQ(row_text(messages, 2), padded("Receiving: ?]0;owned?A.ZIP"));
    EXPECT_EQ(row_text(messages, 3), padded("Bytes received: 20"));
    EXPECT_EQ(row_text(messages, 4), padded("DSZ: the transfer ended early")) << "the note is the last line";
    EXPECT_EQ(row_text(messages, 5), padded(""));
    EXPECT_EQ(row_text(messages, 24),
              padded("Lines 1-4 of 4    Up, Down, PgUp, PgDn, Home, End: move    Esc: back"));
    EXPECT_EQ(lower_rows(back), lower_rows(complete)) << "Esc goes back to Transfer Complete";
    EXPECT_EQ(text_at(back, 10, 29, 19), " Transfer Complete ");
    s.expect_common_end();
}

// A long text opens at its end; the keys page through it.
TEST(TransferComplete, TheToolsTextPagesFromItsEnd) {
    TransferScenario s;
    write_file(s.c_root / "dsz", "#!/bin/sh\nfor i in $(seq 1 60); do echo \"line $i\"; done\n");
    std::filesystem::permissions(s.c_root / "dsz", std::filesystem::perms::owner_all);
    s.download_zmodem();
    Video at_end, paged_up, at_top, down_one;
    s.keys().type("L");
    s.snapshot(at_end);
    s.keys().press(keys::page_up);
    s.snapshot(paged_up);
    s.keys().press(keys::home);
    s.snapshot(at_top);
    s.keys().press(keys::down);
    s.snapshot(down_one);
    s.keys().press(keys::escape).press(keys::space);
    ASSERT_EQ(s.run(), 0);
    EXPECT_EQ(row_text(at_end, 1), padded("line 38"));
    EXPECT_EQ(row_text(at_end, 23), padded("line 60"));
    EXPECT_EQ(row_text(paged_up, 1), padded("line 15"));
    EXPECT_EQ(row_text(at_top, 1), padded("line 1"));
    EXPECT_EQ(row_text(down_one, 1), padded("line 2"));
    EXPECT_EQ(row_text(down_one, 24).substr(0, 17), "Lines 2-24 of 60 ");
}

// Yes to "End the transfer?": the screen says the user ended it, and each file the driver
// reported shows its fate: the log's own line, or unfinished (failed) with the bytes it reached.
TEST(TransferComplete, ARunEndedByTheUserShowsEachFilesFate) {
    LaunchFixture f;
    Session& session = f.start();
    LaunchResult result;
    result.exec.outcome = ExecResult::Outcome::ran;
    result.exec.status = 128 + 15;
    result.files = parse_transfer_log("Z 1000 9600 bps 960 cps 0 errors 0 1024 /dl/F1.BIN -1\n");
    result.ended_by_user = true;
    result.files_seen = {{"F1.BIN", 1000, 1000}, {"F2.BIN", 5000, 2048}};
    Video complete;
    f.scenario.keys().then([&] { complete = f.video(); }).press(keys::space);
    try {
        finish_transfer(session, Direction::download, 'i', result);
        FAIL() << "Transfer Complete returned";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.code, 0);
    }
    EXPECT_EQ(lower_rows(complete),
              (std::vector<std::string>{"", centred("Ended by the user"), centred("Driver DSZ ended with status 143"),
                                        file_row("F1.BIN                           1000 bytes     960 cps  received"),
                                        file_row("F2.BIN                           2048 bytes       ? cps  failed"), "",
                                        centred("Press any key"), "", "", "", "", "", "", ""}));
}

// A batch sent under the DOS names the user saw: the log names an aliased file by its alias,
// the tool by its host name; the file is the log's, not one more unfinished file.
TEST(TransferComplete, ABatchLoggedUnderItsDosNamesListsEachFileOnce) {
    LaunchFixture f;
    Session& session = f.start();
    LaunchResult result;
    result.exec.outcome = ExecResult::Outcome::ran;
    result.files = parse_transfer_log("Z 1000 9600 bps 960 cps 0 errors 0 1024 \\UP\\A.BIN -1\n"
                                      "Z 30 9600 bps 960 cps 0 errors 0 1024 \\UP\\GAMMAF~1.DAT -1\n");
    result.files_seen = {{"A.BIN", 1000, 1000}, {"gamma file.data", 30, 30}};
    Video complete;
    f.scenario.keys().then([&] { complete = f.video(); }).press(keys::space);
    try {
        finish_transfer(session, Direction::upload, 'i', result);
        FAIL() << "Transfer Complete returned";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.code, 0);
    }
    EXPECT_EQ(lower_rows(complete),
              (std::vector<std::string>{"", "", "", file_row("A.BIN                            1000 bytes     960 cps  sent"),
                                        file_row("GAMMAF~1.DAT                       30 bytes     960 cps  sent"), "",
                                        centred("Press any key"), "", "", "", "", "", "", ""}));
}

} // namespace
} // namespace quorel
