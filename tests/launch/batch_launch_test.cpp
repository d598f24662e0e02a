// SPDX-License-Identifier: MIT
// Files tagged in the browser and sent in one run: the list argument on the command line, the
// list the driver finds in the run's own directory, and the protocols that take one file.
#include "launch/launch.h"
#include "launch_fixture.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace quorel::test {
namespace {

namespace fs = std::filesystem;

// Runs whole upload launches in which scripted keys tag files in the browser and a shell script
// stands in for the driver. BatchRun supplies the drives and the keys, and write_list_reader puts
// the script on drive C: before start() is called. Keys are queued ahead of launch_protocol, which
// takes them as it goes. The script copies its arguments and the list files into `out`, and the
// tests read them there once the launch has returned, when the run's own directory is already
// gone.
const KeyEvent insert = keys::extended(82);

// A driver that keeps, beside its arguments, what the run handed it for a list of files.
void write_list_reader(const fs::path& program, const fs::path& out) {
    // The path stands between single quotes in the script, which keeps blanks in it from splitting
    // a word; the path itself must hold no single quote.
    const std::string o = out.string();
    // The arguments are recorded first, one to a line. Without a list the script then stops with
    // status 0, so a missing `list` file in `out` shows that no list was handed over. The order of
    // the lines matters to the readers: `modes` has the list, the ids and the directory, and
    // `where` has the list's directory, TMPDIR and the drives.
    write_file(program, "#!/bin/sh\n"
                        "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + o + "/arguments'\n"
                        "[ -n \"$QUOREL_FILE_LIST\" ] || exit 0\n"
                        "cp \"$QUOREL_FILE_LIST\" '" + o + "/list'\n"
                        "cp \"$QUOREL_FILE_IDS\" '" + o + "/ids'\n"
                        "stat -c %a \"$QUOREL_FILE_LIST\" \"$QUOREL_FILE_IDS\" \"$TMPDIR\" > '" + o + "/modes'\n"
                        "dirname \"$QUOREL_FILE_LIST\" > '" + o + "/where'\n"
                        "printf '%s\\n' \"$TMPDIR\" \"$QUOREL_DRIVES\" >> '" + o + "/where'\n");
    // A file just written has no execute permission, and without it the launch could not run the
    // script.
    fs::permissions(program, fs::perms::owner_all);
}

std::string id_of(const fs::path& file) {
    // The zeroed struct makes a failed stat give "0:0" after the failure is reported. EXPECT is
    // used because gtest's ASSERT needs a function that returns void.
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

// Drive C: with A.TXT, B.TXT and C.TXT in UP\ and a directory for what the driver keeps.
struct BatchRun {
    BatchRun() {
        for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) write_file(f.scenario.c_root / "UP" / name, name);
        fs::create_directory(out);
    }
    // The empty box opens the browser; the tree is the root, DL and UP.
    void tag_in_up(int tags) {
        keys().press(keys::enter).press(keys::down, 2).press(keys::enter);
        // Insert tags the file under the bar and moves on to the next, so n presses from the top
        // tag the first n files; Enter then sends them.
        keys().press(insert, tags).press(keys::enter);
    }
    std::vector<std::string> recorded(const char* name) const { return read_lines(out / name); }
    ScriptKeyboard& keys() { return f.scenario.keys(); }
    LaunchFixture f;
    // Declared after `f` because its initializer reads the fixture's root, and members are
    // initialised in the order of declaration.
    fs::path out = f.scenario.root / "out";
};

// BatchRun is a separate base so that a test with a table of cases can also make a fresh one for
// each case, with its own drives, keys and screen.
struct BatchLaunchTest : testing::Test, BatchRun {};

TEST_F(BatchLaunchTest, TheBatchProtocolsGetTheListOfTheTaggedFilesInTheRunsOwnDirectory) {
    const struct {
        char letter;
        bool z_taken; // a drive Z: of the user's: the list goes on Y:
        const char* driver;
        std::vector<std::string> arguments;
    } cases[] = {
        {'i', false, "DSZ", {"port", "1", "speed", "2400", "sz", "@Z:\\PICKED.LST"}},
        {'h', false, "DSZ", {"port", "1", "speed", "2400", "sb", "-y", "@Z:\\PICKED.LST"}},
        {'c', true, "PCKERMIT", {"-s", "@Y:\\PICKED.LST", "-l", "COM1", "-c", "-b", "2400", "-p", "n", "-m", "31"}},
    };
    for (const auto& c : cases) {
        BatchRun t;
        // Drives are numbered from A: as 0, as D: is 3 in the fixture, so Z: is 25. It has to be
        // taken before start().
        if (c.z_taken) t.f.scenario.extra_drives[25] = t.f.d_root.string();
        write_list_reader(t.f.scenario.c_root / c.driver, t.out);
        Session& session = t.f.start();
        t.tag_in_up(3);

        const LaunchResult result = launch_protocol(session, Direction::upload, c.letter);

        ASSERT_TRUE(result.exec.ran()) << c.letter << ": " << result.exec.message;
        EXPECT_EQ(t.recorded("arguments"), c.arguments) << c.letter;
        // The session starts with C:\UP; the browser's pick replaces it with a path that has no
        // drive letter.
        EXPECT_EQ(session.settings.upload_path, "\\UP") << "the upload path is their directory";
        EXPECT_EQ(t.recorded("list"), (std::vector<std::string>{"\\UP\\A.TXT", "\\UP\\B.TXT", "\\UP\\C.TXT"}));
        // The ids lines carry real host paths, so a temporary directory reached through a symbolic
        // link must be resolved before comparing.
        const fs::path up = fs::canonical(t.f.scenario.c_root / "UP");
        EXPECT_EQ(t.recorded("ids"), (std::vector<std::string>{id_of(up / "A.TXT") + " " + (up / "A.TXT").string(),
                                                               id_of(up / "B.TXT") + " " + (up / "B.TXT").string(),
                                                               id_of(up / "C.TXT") + " " + (up / "C.TXT").string()}));
        // The list and the ids can be read and written by their owner alone, and the directory can
        // be entered by its owner alone.
        EXPECT_EQ(t.recorded("modes"), (std::vector<std::string>{"600", "600", "700"}));
        const std::vector<std::string> where = t.recorded("where");
        ASSERT_EQ(where.size(), 3u);
        EXPECT_EQ(where[0], where[1]) << "the list lies in the run's own directory";
        // The drives variable is searched for a letter=directory pair, for example Y= followed by
        // the run's directory when Z: is the user's. This ties the drive letter in the driver's
        // argument to the place where the list lies.
        const std::string list_drive = std::string(c.z_taken ? "Y" : "Z") + "=" + where[0];
        EXPECT_NE(where[2].find(list_drive), std::string::npos) << where[2];
        EXPECT_FALSE(fs::exists(where[0])) << "the run's directory goes with the run";
        EXPECT_TRUE(t.keys().empty());
    }
}

TEST_F(BatchLaunchTest, OneTaggedFileIsSentAsTheOnePickedFile) {
    write_list_reader(f.scenario.c_root / "DSZ", out);
    Session& session = f.start();
    keys().press(keys::enter).press(keys::down, 2).press(keys::enter);
    // Down goes from A.TXT to B.TXT, Insert tags it and moves to C.TXT, and Up returns to B.TXT
    // before Enter. One tagged file is passed by its own path, with no list and no @ argument.
    keys().press(keys::down).press(insert).press(keys::up).press(keys::enter);

    const LaunchResult result = launch_protocol(session, Direction::upload, 'i');

    ASSERT_TRUE(result.exec.ran()) << result.exec.message;
    EXPECT_EQ(recorded("arguments"), (std::vector<std::string>{"port", "1", "speed", "2400", "sz", "\\UP\\B.TXT"}));
    EXPECT_FALSE(fs::exists(out / "list"));
}

TEST_F(BatchLaunchTest, ADriverThatTakesOneFileIsGivenNoneAndTheLaunchScreenSaysWhy) {
    write_list_reader(f.scenario.c_root / "SUPERK", out);
    Session& session = f.start();
    tag_in_up(2);
    std::string said, hint;
    // The callback stands in the key queue ahead of the x, so the two rows are read while the
    // launch screen still waits for that key.
    keys().then([&] {
        said = text_at(f.video(), 13, 0, 80);
        hint = text_at(f.video(), 14, 0, 80);
    });
    keys().press(keys::ch('x'));

    const LaunchResult result = launch_protocol(session, Direction::upload, 'b');

    EXPECT_FALSE(result.exec.ran());
    EXPECT_EQ(result.exec.message, "it sends one file at a time, and 2 files were tagged.");
    EXPECT_EQ(said, full_row("JModem sends one file at a time, and 2 files were tagged: nothing is sent."));
    EXPECT_EQ(hint, full_row("Tag one file, or send them all with ZModem, YModem or Kermit."));
    EXPECT_EQ(text_at(f.video(), 10, 4, 16), "Protocol: JModem");
    EXPECT_FALSE(fs::exists(out / "arguments")) << "the driver did not run";
    EXPECT_TRUE(keys().empty());
}

// The 125 characters are the command line's: the list holds any number of files.
TEST_F(BatchLaunchTest, AThousandTaggedFilesGoInOneListOnTheSameShortCommandLine) {
    // Starting at 1000 gives each name four digits, so order by name is also order by number; with
    // F1 to F1000, F10 would sort before F2. The checks of the first and last line below rely on
    // this.
    for (int i = 0; i < 1000; ++i) write_file(f.scenario.c_root / "UP" / ("F" + std::to_string(1000 + i) + ".BIN"), "f");
    write_list_reader(f.scenario.c_root / "DSZ", out);
    Session& session = f.start();
    keys().press(keys::enter).press(keys::down, 2).press(keys::enter);
    keys().press(keys::down, 3).press(insert, 1000).press(keys::enter); // after A.TXT, B.TXT, C.TXT

    const LaunchResult result = launch_protocol(session, Direction::upload, 'i');

    ASSERT_TRUE(result.exec.ran()) << result.exec.message;
    // The command line here is 35 characters with its blanks. The paths alone, such as
    // \UP\F1000.BIN with 13 characters, would come to 13000.
    EXPECT_EQ(recorded("arguments"), (std::vector<std::string>{"port", "1", "speed", "2400", "sz", "@Z:\\PICKED.LST"}));
    const std::vector<std::string> list = recorded("list");
    ASSERT_EQ(list.size(), 1000u);
    EXPECT_EQ(list.front(), "\\UP\\F1000.BIN");
    EXPECT_EQ(list.back(), "\\UP\\F1999.BIN");
    EXPECT_EQ(recorded("ids").size(), 1000u);
}

} // namespace
} // namespace quorel::test
