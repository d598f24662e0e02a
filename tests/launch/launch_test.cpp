// SPDX-License-Identifier: MIT
// A launcher run from the first question to the driver's end: repeated prompts, a path
// changed on the way, refusals and the driver's log.
#include "launch/launch.h"
#include "launch_fixture.h"

#include <gtest/gtest.h>

namespace quorel::test {
namespace {

// Runs launch_protocol from its first question to the driver's end, over a directory tree that
// stands for drive C:. A test queues its keystrokes, makes the launch, then checks the
// LaunchResult, the session's settings and the arguments the recording program wrote down. The
// driver is a script placed in c_root under the program's name, so a test that installs none
// leaves the launcher nothing to find. X.ZIP lies only in UP and Y.ZIP only in NEW, so a name
// tested in the wrong directory is not found.
struct LauncherTest : testing::Test {
    LauncherTest() {
        write_file(f.scenario.c_root / "UP" / "X.ZIP", "x");
        std::filesystem::create_directory(f.scenario.c_root / "NEW");
        write_file(f.scenario.c_root / "NEW" / "Y.ZIP", "y");
    }
    void install_recording_dsz() { write_recording_program(f.scenario.c_root / "DSZ", record); }
    // Must stay ahead of record: members are built in the order they are declared, and record's
    // initialiser reads f.scenario.root.
    LaunchFixture f;
    std::filesystem::path record = f.scenario.root / "arguments";
    ScriptKeyboard& keys() { return f.scenario.keys(); }
};

TEST_F(LauncherTest, ReenterAsksAgainWithAnEmptyBoxAndSendsTheSecondName) {
    install_recording_dsz();
    Session& session = f.start();
    std::string second_box, second_hint;
    // UP holds no NOPE.ZIP, so the launcher asks what to do, and r brings the name box back.
    keys().type("NOPE.ZIP").press(keys::enter).press(keys::ch('r'));
    // Queued between the r and the second name, so it captures the new box before anything is
    // typed into it.
    keys().then([&] {
        second_box = text_at(f.video(), 11, 21, 39);
        second_hint = text_at(f.video(), 8, 20, 25);
    });
    keys().type("X.ZIP").press(keys::enter);

    const LaunchResult result = launch_protocol(session, f.direction, 'i');

    ASSERT_TRUE(result.exec.ran()) << result.exec.message;
    // The label is 17 characters and 22 blanks fill the 39 columns read; a NOPE.ZIP left in the
    // box would break the match.
    EXPECT_EQ(second_box, "  Enter filename:" + std::string(22, ' '));
    EXPECT_EQ(second_hint, "[ENTER] for list of files");
    // back() on an empty vector is undefined, so the test stops here if the driver recorded
    // nothing.
    ASSERT_FALSE(read_lines(record).empty());
    EXPECT_EQ(read_lines(record).back(), "C:\\UP\\X.ZIP");
}

TEST_F(LauncherTest, ChangePathsTestsTheNextNameInTheNewPath) {
    install_recording_dsz();
    Session& session = f.start();
    // Y.ZIP is not in C:\UP, so the first try fails and c opens the path for editing.
    keys().type("Y.ZIP").press(keys::enter).press(keys::ch('c'));
    keys().press(keys::backspace, 2).type("NEW").press(keys::enter); // C:\UP becomes C:\NEW
    keys().type("Y.ZIP").press(keys::enter);

    const LaunchResult result = launch_protocol(session, f.direction, 'i');

    ASSERT_TRUE(result.exec.ran()) << result.exec.message;
    // The new path stays in the session's settings; it is not used for this one launch alone.
    EXPECT_EQ(session.settings.upload_path, "C:\\NEW");
    EXPECT_EQ(read_lines(record), (std::vector<std::string>{"port", "1", "speed", "2400", "sz", "C:\\NEW\\Y.ZIP"}));
    // A key left over would mean that fewer questions were asked than the script answers.
    EXPECT_TRUE(keys().empty());
}

TEST_F(LauncherTest, MissingDriverIsReportedNotRun) {
    // No keys are queued: this download goes to the driver without asking for a name.
    Session& session = f.start();
    f.direction = Direction::download;
    const LaunchResult result = launch_protocol(session, f.direction, 'i');
    EXPECT_EQ(result.exec.outcome, ExecResult::Outcome::not_found);
    EXPECT_FALSE(result.exec.message.empty());
    EXPECT_TRUE(result.files.empty());
}

// A path element the 280-byte work buffer cannot hold is refused by the launcher itself, in
// words, before the launch screen; one that fits goes on to the driver run (which then finds
// the command tail over its 125 characters).
TEST_F(LauncherTest, JoinedPathOverTheWorkBufferIsRefusedBeforeTheLaunchScreen) {
    struct {
        std::size_t directory_length;
        ExecResult::Outcome outcome;
        bool launch_screen;
    } const cases[] = {{278, ExecResult::Outcome::tail_too_long, true}, {279, ExecResult::Outcome::failed, false}};
    for (const auto& c : cases) {
        LaunchFixture local;
        const std::filesystem::path local_record = local.scenario.root / "arguments";
        write_recording_program(local.scenario.c_root / "MLINK16", local_record);
        Session& session = local.start();
        f.direction = Direction::download;
        // The drive and backslash take 3 characters and the D's the rest. A directory of 278
        // becomes 279 with its closing backslash, which is still accepted; one of 279 becomes 280
        // and is refused.
        session.settings.download_path = "C:\\" + std::string(c.directory_length - 3, 'D');

        const LaunchResult result = launch_protocol(session, f.direction, 'f'); // DB: the path and a backslash

        EXPECT_EQ(result.exec.outcome, c.outcome) << c.directory_length;
        // Neither case may reach the driver, so the recording must be missing in both.
        EXPECT_FALSE(std::filesystem::exists(local_record)) << c.directory_length;
        // Row 3 carries the protocol line once the launch screen is drawn, so comparing it tells
        // whether the refusal came earlier.
        EXPECT_EQ(row_text(local.video(), 3) == full_row("    Protocol: MegaLink"), c.launch_screen)
            << c.directory_length;
        if (c.outcome == ExecResult::Outcome::failed) {
            EXPECT_EQ(result.exec.program, "MLINK16");
            EXPECT_EQ(result.exec.message, "the file's path is longer than 279 characters");
        }
    }
}

TEST_F(LauncherTest, DriverStatusAndItsLogComeBack) {
    // The backslashes are unescaped twice: four here are two in the script, and printf writes one,
    // so the log reads C:\DL\A.ZIP. Both lines are appended to the file that DSZLOG names in the
    // driver's environment.
    const std::string script = "#!/bin/sh\n"
                               "printf 'Z  46532 19200 bps 1854 cps   0 errors    82 1024 C:\\\\DL\\\\A.ZIP -1\\n' >> \"$DSZLOG\"\n"
                               "printf 'E      0 19200 bps    0 cps  12 errors     0 1024 C:\\\\DL\\\\B.ZIP -1\\n' >> \"$DSZLOG\"\n"
                               "exit 1\n";
    write_file(f.scenario.c_root / "DSZ", script);
    std::filesystem::permissions(f.scenario.c_root / "DSZ", std::filesystem::perms::owner_all);
    Session& session = f.start();
    f.direction = Direction::download;

    const LaunchResult result = launch_protocol(session, f.direction, 'i');

    // A driver that ends with status 1 still counts as run; ran() speaks of the start, not of the
    // transfer's success.
    ASSERT_TRUE(result.exec.ran()) << result.exec.message;
    EXPECT_EQ(result.exec.status, 1);
    ASSERT_EQ(result.files.size(), 2u);
    EXPECT_EQ(result.files[0].file, "C:\\DL\\A.ZIP");
    EXPECT_EQ(result.files[0].bytes, 46532u);
    // Success is judged for each file by its own log line: A.ZIP succeeded although the driver's
    // status was 1.
    EXPECT_TRUE(result.files[0].success());
    EXPECT_EQ(result.files[1].file, "C:\\DL\\B.ZIP");
    EXPECT_EQ(result.files[1].errors, 12u);
    EXPECT_FALSE(result.files[1].success());
}

// The browser's tree lists \, DL, UP, WORK, SUB (under WORK); Enter opens a directory's
// files sorted by name and Enter on the first one picks it.
TEST_F(LauncherTest, PickedFileBecomesTheUploadPathAndName) {
    // The highlight starts on the root, so four downs reach SUB and none stays on the root. The
    // root's upload path is empty because a backslash is put before the name: an empty path gives
    // \A.ZIP.
    struct {
        const char* label;
        int downs; // in the tree
        const char* upload_path;
        const char* element;
    } const cases[] = {
        {"subdirectory", 4, "\\WORK\\SUB", "\\WORK\\SUB\\A.ZIP"},
        {"root", 0, "", "\\A.ZIP"},
    };
    for (const auto& c : cases) {
        LaunchFixture local;
        std::filesystem::create_directories(local.scenario.c_root / "WORK" / "SUB");
        write_file(local.scenario.c_root / "WORK" / "SUB" / "A.ZIP", "a");
        // The root also holds the DSZ program; A.ZIP sorts ahead of it and so is the first file
        // listed.
        write_file(local.scenario.c_root / "A.ZIP", "a");
        const std::filesystem::path local_record = local.scenario.root / "arguments";
        write_recording_program(local.scenario.c_root / "DSZ", local_record);
        Session& session = local.start();
        local.scenario.keys().press(keys::enter); // empty name: the browser
        local.scenario.keys().press(keys::down, c.downs).press(keys::enter).press(keys::enter);

        const LaunchResult result = launch_protocol(session, f.direction, 'i');

        ASSERT_TRUE(result.exec.ran()) << c.label << ": " << result.exec.message;
        EXPECT_EQ(session.settings.upload_path, c.upload_path) << c.label;
        EXPECT_EQ(read_lines(local_record),
                  (std::vector<std::string>{"port", "1", "speed", "2400", "sz", c.element}))
            << c.label;
        EXPECT_TRUE(local.scenario.keys().empty()) << c.label;
    }
}

TEST_F(LauncherTest, BrowserLeftWithoutAFileEndsTheProgramWithThree) {
    Session& session = f.start();
    keys().press(keys::enter); // empty name: the browser
    keys().press(keys::escape, 3);
    // The program's end arrives as a ProgramEnd exception, which lets the test read its code; a
    // normal return runs into FAIL.
    try {
        launch_protocol(session, f.direction, 'i');
        FAIL() << "the launcher went on";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.code, 3);
    }
}

} // namespace
} // namespace quorel::test
