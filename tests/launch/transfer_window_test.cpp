// SPDX-License-Identifier: MIT
// The transfer window while a driver runs: each kind of progress record, the figures as the
// other side's positions grow, a batch, a silent line, hostile names, the redraw rate, the two
// rows of the Kermit screen, and the way out ("End the transfer?").
#include "launch/launch.h"

#include "launch/launch_fixture.h"
#include "support/scripted_driver.h"

#include <gtest/gtest.h>

namespace quorel {
namespace {

using namespace test;

// A session whose DOS runs the driver as a script (ScriptedDriverDos) over the real drives.
struct WindowFixture {
    WindowFixture() {
        fixture.start();
        driver = std::make_unique<ScriptedDriverDos>(fixture.scenario.dos(), clock());
        driver->result.outcome = ExecResult::Outcome::ran;
        TestMachine& m = fixture.scenario.machine;
        machine = std::make_unique<Machine>(Machine{m.video, m.keyboard, m.display, *driver, m.ports, m.clock, m.speaker});
        session = std::make_unique<Session>(*machine);
        init_screen(session->kit);
        session->line = {1, 9600};
        session->settings = {"abcdefghij", "C:\\UP", "C:\\DL"};
    }
    VirtualClock& clock() { return fixture.scenario.machine.clock; }
    const Video& video() const { return fixture.video(); }
    // The screen `ms` after the driver's start (as the tick at that moment left it).
    const Video& screen_at(std::uint64_t ms) { return snapshots.at(ms); }
    LaunchResult run(char letter = 'i', Direction direction = Direction::download) {
        driver->after_tick = [this](std::uint64_t ms) { snapshots[ms] = video(); };
        return launch_protocol(*session, direction, letter);
    }

    LaunchFixture fixture;
    std::unique_ptr<ScriptedDriverDos> driver;
    std::unique_ptr<Machine> machine;
    std::unique_ptr<Session> session;
    std::map<std::uint64_t, Video> snapshots;
};

ProgressRecord receiving(std::string file, std::uint64_t size, std::uint64_t position) {
    ProgressRecord record;
    record.phase = TransferPhase::receiving;
    record.file = std::move(file);
    record.file_size = size;
    record.position = position;
    record.batch_bytes = position;
    record.file_number = 1;
    record.file_count = 1;
    return record;
}

// row_text shows CP437's blocks as Unicode: the bar as the test reads it.
std::string bar_text(int done, int cells = 50) {
    std::string text;
    for (int i = 0; i < cells; ++i) text += i < done ? "\u2588" : "\u2591";
    return text;
}

// The launch screen stays above the window, and the window says which protocol and way.
TEST(TransferWindow, StandsBelowTheLaunchScreenInTheNormalAttribute) {
    WindowFixture f;
    f.driver->record_at(0, receiving("A.ZIP", 10000, 0));
    f.run();
    const Video& at_start = f.screen_at(0);
    EXPECT_EQ(row_text(at_start, 3), full_row("    Protocol: ZModem"));
    EXPECT_EQ(row_text(at_start, 4).substr(0, 30), "Command line: DSZ port 1 speed");
    EXPECT_EQ(row_text(at_start, 5), full_row(""));
    EXPECT_EQ(row_text(at_start, 6), full_row("    Download with ZModem"));
    for (int row = 6; row < 25; ++row)
        EXPECT_EQ(row_attrs(at_start, row), std::vector<std::uint8_t>(80, 31)) << row;
    EXPECT_FALSE(at_start.cursor_visible) << "no cursor blinks in the window";
}

// Positions the other side took, one second apart: the bar, percent, both rates, the time
// elapsed and left follow them.
TEST(TransferWindow, FiguresFollowTheOtherSidesPositions) {
    WindowFixture f;
    for (std::uint64_t k = 0; k <= 5; ++k) f.driver->record_at(k * 1000, receiving("A.ZIP", 10000, k * 1000));
    f.run();

    const Video& early = f.screen_at(2000);
    const std::string after_bar(80 - 4 - 50 - 6, ' ');
    EXPECT_EQ(row_text(early, 9), "    " + bar_text(10) + "   20%" + after_bar);

    const Video& at = f.screen_at(5000);
    EXPECT_EQ(row_text(at, 7), full_row("    File:     A.ZIP" + std::string(41, ' ') + "File 1 of 1"));
    EXPECT_EQ(row_text(at, 8), full_row("    Size:     10000 bytes               Done: 5000 bytes"));
    EXPECT_EQ(row_text(at, 9), "    " + bar_text(25) + "   50%" + after_bar);
    EXPECT_EQ(row_text(at, 10), full_row("    Speed:    1000 cps now              1000 cps for the file"));
    EXPECT_EQ(row_text(at, 11), full_row("    Time:     0:00:05 elapsed           0:00:05 left"));
    EXPECT_EQ(row_text(at, 12), full_row("    Errors:   0                         Retries: 0"));
    EXPECT_EQ(row_text(at, 13), full_row("    Batch:    5000 bytes"));
    EXPECT_EQ(row_text(at, 14), full_row("    Status:   Receiving"));
}

// Each kind of record says where the transfer stands on the status line.
TEST(TransferWindow, EachKindOfRecordHasItsStatus) {
    struct Case {
        TransferPhase phase;
        const char* status;
    };
    const Case cases[] = {
        {TransferPhase::waiting, "Waiting for the other side"},
        {TransferPhase::sending, "Sending"},
        {TransferPhase::receiving, "Receiving"},
        {TransferPhase::silent, "Line silent for 12 s"},
        {TransferPhase::disk_full, "Disk full"},
        {TransferPhase::ending, "Finishing"},
        {TransferPhase::ended_by_user, "Ended by the user"},
        {TransferPhase::done, "Done"},
    };
    for (const Case& c : cases) {
        WindowFixture f;
        ProgressRecord record = receiving("A.ZIP", 100, 40);
        record.phase = c.phase;
        record.silent_seconds = 12;
        record.errors = 3;
        record.retries = 7;
        f.driver->record_at(0, record);
        f.run();
        const Video& at = f.screen_at(100); // the window is drawn at most every 100 ms
        EXPECT_EQ(row_text(at, 14), full_row(std::string("    Status:   ") + c.status)) << c.status;
        EXPECT_EQ(row_text(at, 12), full_row("    Errors:   3                         Retries: 7")) << c.status;
    }
}

// Before the first record the window waits for the other side; garbage and an overlong line
// from the driver change nothing.
TEST(TransferWindow, NothingButWholeRecordsCounts) {
    WindowFixture f;
    f.driver->bytes_at(0, "rz ready\n" + std::string(2000, 'Q') + "\nQ phase=sending at=x\n");
    f.driver->ends_at(500);
    f.run();
    const Video& at = f.screen_at(500);
    EXPECT_EQ(row_text(at, 7), full_row("    File:     -"));
    EXPECT_EQ(row_text(at, 14), full_row("    Status:   Waiting for the other side"));
}

// A batch of three: file k of n, the batch's bytes, and the rate that starts afresh with each
// file. The line then goes silent: the recent rate falls to nothing, the time left is unknown.
TEST(TransferWindow, ABatchOfThreeThenASilentLine) {
    WindowFixture f;
    for (std::uint32_t k = 1; k <= 3; ++k) {
        ProgressRecord record = receiving("F" + std::to_string(k) + ".BIN", 1000, 500);
        record.file_number = k;
        record.file_count = 3;
        record.batch_bytes = (k - 1) * 1000 + 500;
        record.batch_size = 3000;
        f.driver->record_at((k - 1) * 2000, record);
    }
    ProgressRecord silent = receiving("F3.BIN", 1000, 500);
    silent.phase = TransferPhase::silent;
    silent.silent_seconds = 12;
    silent.file_number = 3;
    silent.file_count = 3;
    silent.batch_bytes = 2500;
    silent.batch_size = 3000;
    f.driver->record_at(16000, silent);
    const LaunchResult result = f.run();

    const Video& second = f.screen_at(2000);
    EXPECT_EQ(row_text(second, 7), full_row("    File:     F2.BIN" + std::string(40, ' ') + "File 2 of 3"));
    EXPECT_EQ(row_text(second, 13), full_row("    Batch:    1500 bytes of 3000"));
    const Video& later = f.screen_at(16000);
    EXPECT_EQ(row_text(later, 7), full_row("    File:     F3.BIN" + std::string(40, ' ') + "File 3 of 3"));
    EXPECT_EQ(row_text(later, 10), full_row("    Speed:    0 cps now                 41 cps for the file"));
    EXPECT_EQ(row_text(later, 14), full_row("    Status:   Line silent for 12 s"));
    ASSERT_EQ(result.files_seen.size(), 3u);
    EXPECT_EQ(result.files_seen[2].name, "F3.BIN");
    EXPECT_EQ(result.files_seen[2].position, 500u);
}

// Whatever a peer names a file, the window shows it harmless: no control character, and UTF-8
// as the PC's own characters.
TEST(TransferWindow, AHostileNameIsShownHarmless) {
    WindowFixture f;
    f.driver->environment["LANG"] = "C.UTF-8";
    f.driver->record_at(0, receiving("\x1b]0;PWNED\x07 caf\xc3\xa9 \xc2\x9b" "2J.txt", 10, 1));
    f.run();
    const Video& at = f.screen_at(100);
    EXPECT_EQ(text_at(at, 7, 14, 24), "?]0;PWNED? caf\xc3\xa9 ?2J.txt ") << "é is CP437's 82h, shown as é";
    EXPECT_EQ(at.at(7, 14 + 14).ch, 0x82);
    for (int row = 6; row < 25; ++row)
        for (int col = 0; col < 80; ++col) EXPECT_GE(at.at(row, col).ch, 0x20) << row << "," << col;
}

// Records ten times faster than the screen may change: at most ten redraws a second, and the
// newest record is what shows.
TEST(TransferWindow, RedrawsAtMostTenTimesASecond) {
    WindowFixture f;
    for (std::uint64_t ms = 0; ms < 3000; ms += 10) f.driver->record_at(ms, receiving("A.ZIP", 300000, ms * 10));
    f.driver->ends_at(3000);
    int changes = 0;
    Video last;
    f.driver->after_tick = [&](std::uint64_t) {
        if (f.video().cells != last.cells) ++changes;
        last = f.video();
    };
    launch_protocol(*f.session, Direction::download, 'i');
    EXPECT_LE(changes, 31) << "3 s at ten redraws a second, and the first";
    EXPECT_GE(changes, 25) << "the window follows the records";
    EXPECT_EQ(text_at(last, 8, 40, 18), "Done: 29900 bytes ");
}

// The Kermit screen leaves two rows below its launch screen: the file and its bar, then the
// status, the bytes and the clock.
TEST(TransferWindow, TheKermitScreenHasTwoRows) {
    WindowFixture f;
    f.fixture.scenario.keys().type("IN.TXT\n");
    ProgressRecord record = receiving("IN.TXT", 4000, 1000);
    record.file_count = 0;
    f.driver->record_at(0, record);
    f.driver->record_at(1000, receiving("IN.TXT", 4000, 2000));
    f.run('c', Direction::download);
    const Video& at = f.screen_at(1000);
    EXPECT_EQ(row_text(at, 20).substr(0, 20), "    Protocol: Kermit");
    // 1000 bytes in the last second: 3 s of 2000 bytes left would be wrong, 2 s is right.
    const std::string tail = "  50% 1000 cps 0:00:02 left File 1 of 1";
    EXPECT_EQ(row_text(at, 23), "IN.TXT " + bar_text(10, 20) + tail + std::string(80 - 7 - 20 - tail.size(), ' '));
    EXPECT_EQ(row_text(at, 24), full_row("Receiving  2000 bytes of 4000  0:00:01 elapsed  errors 0 retries 0"));
}

// Esc, Ctrl-C (the key or the break), Ctrl-\ and a right click ask "End the transfer?" in the
// kit's box; No lets the transfer go on, Yes ends it at once and the window says so.
TEST(TransferWindow, TheWayOutAsksFirst) {
    struct Case {
        const char* label;
        std::function<void(ScriptKeyboard&)> ask;
    };
    const Case cases[] = {
        {"Esc", [](ScriptKeyboard& k) { k.press(keys::escape); }},
        {"Ctrl-C key", [](ScriptKeyboard& k) { k.press(keys::ctrl_c); }},
        // (the wait lets the question open before the script looks at it)
        {"Ctrl-C break", [](ScriptKeyboard& k) { k.fire_break().wait_ms(1); }},
        {"Ctrl-\\", [](ScriptKeyboard& k) { k.press(KeyEvent{0x1C, 43}); }},
        {"right click", [](ScriptKeyboard& k) { k.press(keys::click(12, 40, 2)); }},
    };
    for (const Case& c : cases) {
        WindowFixture f;
        ScriptKeyboard& keys = f.fixture.scenario.keys();
        for (std::uint64_t k = 0; k < 20; ++k) f.driver->record_at(k * 500, receiving("A.ZIP", 10000, k * 100));
        Video question;
        keys.wait_ms(1000);
        c.ask(keys);
        keys.then([&] { question = f.video(); }).type("n");
        keys.wait_ms(1000);
        c.ask(keys);
        keys.type("y");
        const LaunchResult result = f.run();

        EXPECT_NE(screen_dump(question).find("End the transfer?"), std::string::npos) << c.label << screen_dump(question);
        EXPECT_NE(screen_dump(question).find("No"), std::string::npos) << c.label;
        EXPECT_TRUE(f.driver->ended_by_watch) << c.label;
        EXPECT_GE(f.driver->ended_at_ms, 2000u) << c.label << ": No let it go on";
        EXPECT_LE(f.driver->ended_at_ms, 2100u) << c.label << ": Yes ended it at once";
        EXPECT_TRUE(result.ended_by_user) << c.label;
        EXPECT_EQ(row_text(f.video(), 14), full_row("    Status:   Ended by the user")) << c.label;
        EXPECT_EQ(screen_dump(f.video()).find("End the transfer?"), std::string::npos) << c.label;
        EXPECT_TRUE(keys.empty()) << c.label;
    }
}

// Other keys typed while the driver runs are the window's: they do nothing and none is left
// over for Transfer Complete.
TEST(TransferWindow, OtherKeysDoNothing) {
    WindowFixture f;
    f.driver->record_at(0, receiving("A.ZIP", 10000, 100));
    f.driver->ends_at(1000);
    f.fixture.scenario.keys().type("xq\n").press(keys::space);
    const LaunchResult result = f.run();
    EXPECT_FALSE(f.driver->ended_by_watch);
    EXPECT_FALSE(result.ended_by_user);
    EXPECT_TRUE(f.fixture.scenario.keys().empty());
}

} // namespace
} // namespace quorel
