// After the driver: the Transfer Complete screen and its tone, or the report of a driver that
// could not be started.
#include "main/transfer_complete.h"

#include "main_scenario.h"

namespace quorel {
namespace {

using namespace test;

// Download, ZModem (the first line of "ia"): DSZ runs in the current directory.
struct TransferScenario : MainScenario {
    TransferScenario() { record = root / "args.txt"; }
    void driver(int status, std::string_view log_line = {}) {
        std::string script = "#!/bin/sh\n: > '" + record.string() + "'\n"
                             "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record.string() + "'; done\n";
        if (!log_line.empty()) script += "printf '%s\\n' '" + std::string(log_line) + "' > \"$DSZLOG\"\n";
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
                                                 : padded("");
        EXPECT_EQ(row_text(during, row), expected) << row;
    }
    EXPECT_TRUE(attr_run(during, 10, 29, 19, 207));
    EXPECT_TRUE(attr_run(during, 10, 0, 29, 31));
    EXPECT_TRUE(attr_run(during, 10, 48, 32, 31));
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

TEST(TransferComplete, DriverStatusAndFileResultsAreShown) {
    struct Case {
        const char* name;
        int status;
        const char* log;
        const char* row12;
        const char* row14;
    };
    const Case cases[] = {
        {"status 1, no log", 1, "", "Driver DSZ ended with status 1", nullptr},
        {"status 0, no log", 0, "", "Driver DSZ ended with status 0", nullptr},
        {"status 0, a received file", 0, "Z 1024 2400 bps 240 cps 0 errors 0 1024 C:\\DOWN\\A.ZIP -1", nullptr,
         "A.ZIP                            1024 bytes     240 cps  received"},
        {"status 3, a failed file", 3, "E 100 2400 bps 10 cps 9 errors 0 1024 /tmp/B.ZIP -1",
         "Driver DSZ ended with status 3", "B.ZIP                             100 bytes      10 cps  failed"},
    };
    for (const Case& c : cases) {
        TransferScenario s;
        s.driver(c.status, c.log);
        s.download_zmodem();
        Video during;
        s.snapshot(during);
        s.keys().press(keys::space);
        EXPECT_EQ(s.run(), 0) << c.name << ": the driver ran, so the end is a normal one";
        EXPECT_EQ(text_at(during, 10, 29, 19), " Transfer Complete ") << c.name;
        const std::string row12 = c.row12 ? c.row12 : "";
        const std::size_t col = (80 - row12.size()) / 2;
        EXPECT_EQ(row_text(during, 12), padded(std::string(c.row12 ? col : 0, ' ') + row12)) << c.name;
        EXPECT_EQ(row_text(during, 14), padded(c.row14 ? std::string(10, ' ') + c.row14 : "")) << c.name;
    }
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

TEST(TransferComplete, FileLineFormat) {
    struct Case {
        TransferLogEntry entry;
        int direction;
        std::string line;
    };
    auto entry = [](char status, std::uint64_t bytes, unsigned long cps, std::string file) {
        TransferLogEntry e;
        e.status = status;
        e.bytes = bytes;
        e.cps = cps;
        e.file = std::move(file);
        return e;
    };
    const std::vector<Case> cases{
        {entry('S', 5, 1, "C:\\UP\\X.TXT"), menu_upload,
         "X.TXT                               5 bytes       1 cps  sent"},
        {entry('R', 123456789012ull, 3840, "/srv/files/a_rather_long_host_file_name.tar.gz"), menu_download,
         "a_rather_long_host_file_ 123456789012 bytes    3840 cps  received"},
        {entry('L', 0, 0, "Y"), menu_download, "Y                                   0 bytes       0 cps  failed"},
    };
    for (const Case& c : cases) EXPECT_EQ(transfer_file_line(c.entry, c.direction), c.line);
}

} // namespace
} // namespace quorel
