// SPDX-License-Identifier: MIT
// Faults of the file system under the user's feet: a full disk, a read-only directory, the
// working directory removed, a file removed between listing and picking. Each gives a message
// in words, loses no file, and leaves a program that goes on.
#include "browser/browser_fixture.h"
#include "host/drives/dos_attributes.h"
#include "host/drives/drive_view.h"
#include "host/process/command_interpreter.h"
#include "main/main_scenario.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace quorel::test {
namespace {

std::string screen_text(const Video& v) {
    std::string text;
    for (int r = 0; r < screen_rows; ++r) text += row_text(v, r) + "\n";
    return text;
}

// A small tmpfs at a directory of its own; the test is skipped where mounting is not allowed.
class SmallDisk : public ::testing::Test {
protected:
    void SetUp() override {
        mount_point = dir.path() / "disk";
        fs::create_directory(mount_point);
        if (::mount("quorel-test", mount_point.c_str(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        mounted = true;
    }
    void TearDown() override {
        if (mounted) ::umount2(mount_point.c_str(), MNT_DETACH);
    }
    // Fills the disk to the last byte with one file.
    void fill() const {
        FILE* f = std::fopen((mount_point / "filler").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::string block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
        }
        std::fclose(f);
    }
    void read_only() const { ASSERT_EQ(::mount(nullptr, mount_point.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0); }
    TempDir dir;
    fs::path mount_point;
    bool mounted = false;
};

// The program over drive C: on the small disk, started with "x" (no carrier needed).
struct DiskScenario : Scenario {
    explicit DiskScenario(const fs::path& disk) {
        c_root = disk;
        fs::create_directories(c_root / "UP");
        fs::create_directories(c_root / "DOWN");
    }
};

// The setup's file cannot be written (a full disk, a read-only one): the message says why,
// the old file is whole, no temporary file stays, and the run goes on to the main menu.
TEST_F(SmallDisk, ConfigurationThatCannotBeWrittenKeepsTheOldFile) {
    struct Case {
        const char* name;
        bool make_read_only;
        const char* message;
    } cases[] = {
        {"full", false, "Quorel.cfg could not be written: the disk is full."},
        {"read only", true, "Quorel.cfg could not be written: access was denied."},
    };
    const std::string old_file = config_bytes("ih", "C:\\UP", "C:\\DOWN").replace(35, 4, "0400");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.make_read_only) ::mount(nullptr, mount_point.c_str(), nullptr, MS_REMOUNT, nullptr);
        fs::remove(mount_point / "filler");
        DiskScenario s(mount_point);
        write_file(mount_point / "quorel.cfg", old_file);
        if (c.make_read_only) read_only(); else fill();
        Video report;
        s.keys().press(keys::enter).press(keys::enter).type("q");
        s.keys().then([&] { report = s.machine.video; }).press(keys::space);
        Video menu;
        s.keys().then([&] { menu = s.machine.video; }).press(keys::escape);
        EXPECT_EQ(s.run(), 0);
        EXPECT_EQ(row_text(report, 10), padded(std::string(12, ' ') + c.message)) << screen_text(report);
        EXPECT_EQ(row_text(report, 11), padded(std::string(12, ' ') + "Quorel goes on with these settings for this run only."));
        EXPECT_NE(screen_text(menu).find("Shell to system"), std::string::npos) << screen_text(menu);
        EXPECT_EQ(read_file(mount_point / "quorel.cfg"), old_file);
        std::set<std::string> left;
        for (const auto& e : fs::directory_iterator(mount_point)) left.insert(e.path().filename().string());
        left.erase("filler");
        EXPECT_EQ(left, (std::set<std::string>{"DOWN", "UP", "quorel.cfg"})) << "no temporary file left";
    }
}

// The driver's log on a full disk: the driver cannot add its lines (nor its note), and
// Transfer Complete says why there are no results; nothing of the run is left on the disk.
TEST_F(SmallDisk, ATransferLogOnAFullDiskIsSaidOnTransferComplete) {
    MainScenario s;
    s.environment["TMPDIR"] = mount_point.string();
    write_file(s.c_root / "dsz", "#!/bin/sh\n"
                                 "printf 'Z 1 2400 bps 1 cps 0 errors 0 1024 A.ZIP\\n' >> \"$DSZLOG\" && exit 0\n"
                                 "echo 'cannot write the transfer log' > \"$QUOREL_NOTE\"\nexit 1\n");
    fs::permissions(s.c_root / "dsz", fs::perms::owner_all);
    fill();
    Video complete;
    s.keys().press(keys::ch('d')).press(keys::ch('a'));
    s.keys().then([&] { complete = s.machine.video; }).press(keys::space);
    EXPECT_EQ(s.run(), 0);
    const std::string problem = "The transfer log could not be written: its disk is full.";
    EXPECT_EQ(row_text(complete, 12), padded(std::string(25, ' ') + "Driver DSZ ended with status 1"));
    EXPECT_EQ(row_text(complete, 13), padded(std::string((80 - problem.size()) / 2, ' ') + problem))
        << screen_text(complete);
    EXPECT_EQ(row_text(complete, 15), padded(std::string(33, ' ') + "Press any key"));
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(mount_point)) left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"filler"}));
}

// A copy that does not fit: "Insufficient disk space", the destination as it was, the source
// whole, no partial copy left beside it.
TEST_F(SmallDisk, CopyThatDoesNotFitChangesNothing) {
    const fs::path elsewhere = dir.path() / "big";
    fs::create_directory(elsewhere);
    const std::string big(200 * 1024, 'b');
    write_file(elsewhere / "BIG.DAT", big);
    write_file(mount_point / "BIG.DAT", "the old destination");
    Video video;
    VirtualClock clock;
    ScriptKeyboard keyboard(video, clock);
    keyboard.type("y");
    DriveView view({{2, mount_point.string()}, {3, elsewhere.string()}}, mount_point.string());
    ASSERT_EQ(view.error(), "");
    run_dos_command("copy D:\\BIG.DAT C:\\BIG.DAT", view, video, keyboard);
    const std::string text = screen_text(video);
    EXPECT_NE(text.find("Overwrite C:\\BIG.DAT (Yes/No)?Y"), std::string::npos) << text;
    EXPECT_NE(text.find("Insufficient disk space - C:\\BIG.DAT"), std::string::npos) << text;
    EXPECT_NE(text.find("The copy was removed; C:\\BIG.DAT is unchanged"), std::string::npos) << text;
    EXPECT_NE(text.find("0 file(s) copied"), std::string::npos) << text;
    EXPECT_EQ(read_file(mount_point / "BIG.DAT"), "the old destination");
    EXPECT_EQ(read_file(elsewhere / "BIG.DAT"), big);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(mount_point)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, (std::vector<std::string>{"BIG.DAT"}));
}

// Upload, ZModem (the first letter of "ih"), the browser from an empty file name, the root's
// file list: FILE.TXT is removed while the list shows it, then picked. A pick is not checked
// again; the driver is given the name and, finding no file, says so and ends with its status,
// which Transfer Complete reports. Nothing else on the drive is touched.
TEST(FileFaults, AFileRemovedBetweenListingAndPicking) {
    MainScenario s("ih");
    write_file(s.c_root / "FILE.TXT", "data");
    write_file(s.c_root / "OTHER.TXT", "other");
    write_recording_program(s.c_root / "dsz", s.root / "args.txt", 2);
    s.keys().type("u").type("a").press(keys::enter).press(keys::enter);
    s.keys().press(keys::down).then([&] { fs::remove(s.c_root / "FILE.TXT"); }).press(keys::enter); // after DSZ
    Video complete;
    s.keys().then([&] { complete = s.machine.video; }).press(keys::space);
    EXPECT_EQ(s.run(), 0);
    EXPECT_EQ(read_lines(s.root / "args.txt"), (std::vector<std::string>{"port", "1", "speed", "2400", "sz", "\\FILE.TXT"}));
    EXPECT_EQ(row_text(complete, 10), padded(std::string(30, ' ') + "Transfer Complete")) << screen_text(complete);
    EXPECT_EQ(row_text(complete, 12), padded(std::string(25, ' ') + "Driver DSZ ended with status 2"))
        << screen_text(complete);
    EXPECT_EQ(read_file(s.c_root / "OTHER.TXT"), "other");
    s.expect_common_end();
}

// The directory Quorel started in is removed while it runs: the driver that was to be run from
// there is not found, and the screen says which and where; a key ends Quorel.
TEST(FileFaults, TheWorkingDirectoryRemovedWhileQuorelRuns) {
    MainScenario s("ih");
    fs::create_directory(s.c_root / "WORK");
    s.start_in = s.c_root / "WORK";
    write_file(s.start_in / "quorel.cfg", config_bytes("ih", "C:\\UP", "C:\\DOWN"));
    write_recording_program(s.start_in / "dsz", s.root / "args.txt");
    s.keys().then([&] { fs::remove_all(s.c_root / "WORK"); }).type("d").type("a");
    Video report;
    s.keys().then([&] { report = s.machine.video; }).press(keys::enter);
    EXPECT_EQ(s.run(), 2);
    EXPECT_EQ(row_text(report, 10), padded(std::string(17, ' ') + "The protocol driver DSZ could not be started."));
    EXPECT_EQ(row_text(report, 11), padded(std::string(24, ' ') + "DSZ: no such program in C:\\WORK"));
    EXPECT_EQ(row_text(report, 13), padded(std::string(26, ' ') + "Press any key to end Quorel."));
    EXPECT_FALSE(fs::exists(s.root / "args.txt"));
    EXPECT_TRUE(fs::is_directory(s.c_root / "UP"));
    s.expect_common_end();
}

// "del *.*" asks first: No leaves every file, Yes removes the files and nothing else (the
// subdirectory and its file, the hidden file stay).
TEST(FileFaults, DeleteOnlyAfterYes) {
    for (const char answer : {'n', 'y'}) {
        SCOPED_TRACE(answer);
        TempDir drive;
        fs::create_directory(drive / "SUB");
        write_file(drive / "A.TXT", "a");
        write_file(drive / "B.TXT", "b");
        write_file(drive / ".hidden", "h");
        write_file(drive / "SUB" / "C.TXT", "c");
        Video video;
        VirtualClock clock;
        ScriptKeyboard keyboard(video, clock);
        keyboard.press(keys::ch(answer));
        DriveView view({{2, drive.path().string()}}, drive.path().string());
        run_dos_command("del *.*", view, video, keyboard);
        EXPECT_NE(screen_text(video).find("All files in directory will be deleted!"), std::string::npos);
        EXPECT_NE(screen_text(video).find(std::string("Are you sure (Y/N)?") + (answer == 'y' ? 'Y' : 'N')),
                  std::string::npos);
        EXPECT_EQ(fs::exists(drive / "A.TXT"), answer == 'n');
        EXPECT_EQ(fs::exists(drive / "B.TXT"), answer == 'n');
        EXPECT_EQ(read_file(drive / ".hidden"), "h");
        EXPECT_EQ(read_file(drive / "SUB" / "C.TXT"), "c");
    }
}

// In the browser a file toggled Hidden/System cannot be copied or deleted ("File not found",
// as on DOS) until it is toggled back.
class HiddenInTheBrowser : public BrowserTest {};

TEST_F(HiddenInTheBrowser, CopyAndDeleteWaitUntilTheToggleIsOff) {
    make_file("a.txt", "kept");
    if (!keeps_extended_attributes(c().string())) GTEST_SKIP() << "the file system keeps no DOS attributes";
    std::vector<Video> outputs;
    auto output = [&] { keys().then([&] { outputs.push_back(video()); }); };
    keys().press(keys::enter);                                              // the root's file list
    keys().press(keys::alt('f')).press(keys::ch('a')).press(keys::ch('h')); // hidden and system on
    keys().press(keys::alt('f')).press(keys::ch('c')).type("B.TXT").press(keys::enter);
    output();
    keys().press(keys::space);
    keys().press(keys::alt('f')).press(keys::ch('d')).press(keys::enter);
    output();
    keys().press(keys::space);
    keys().press(keys::alt('f')).press(keys::ch('a')).press(keys::ch('h')); // and off again
    keys().press(keys::alt('f')).press(keys::ch('c')).type("B.TXT").press(keys::enter).press(keys::space);
    keys().press(keys::alt('f')).press(keys::ch('d')).press(keys::enter);
    output();
    keys().press(keys::space).press(keys::escape).press(keys::escape);
    browse();
    ASSERT_EQ(outputs.size(), 3u);
    auto rows = [](const Video& v) {
        std::string text;
        for (int r = 0; r < screen_rows; ++r) text += row(v, r) + "\n";
        return text;
    };
    const std::string hidden_copy = rows(outputs[0]), hidden_del = rows(outputs[1]);
    EXPECT_NE(hidden_copy.find("copy \\A.TXT B.TXT\nFile not found - \\A.TXT\n        0 file(s) copied"),
              std::string::npos) << hidden_copy;
    EXPECT_NE(hidden_del.find("del \\A.TXT\nFile not found\n"), std::string::npos) << hidden_del;
    EXPECT_EQ(rows(outputs[2]).find("File not found", hidden_del.rfind("File not found") + 1), std::string::npos)
        << rows(outputs[2]);
    EXPECT_FALSE(fs::exists(c("a.txt"))) << "deleted once the toggle was off";
    EXPECT_EQ(read_file(c("B.TXT")), "kept") << "copied once the toggle was off";
}

// Attributes set through a shown name change that one file only, also among names that differ
// only in case and aliases that look like other names.
TEST(FileFaults, AttributeChangesOnlyOnTheFileNamed) {
    Scenario s;
    for (const char* name : {"AB", "ab", "AB~1", "ab~1"}) write_file(s.c_root / name, name);
    Dos& dos = s.dos();
    FindRecord record;
    std::map<std::string, std::string> shown_to_host; // DOS name -> host name, by contents
    for (int e = dos.find_first("*.*", 0, record); e == dos_error::none; e = dos.find_next(record)) {
        shown_to_host[record.name] = ""; // filled below with the file the name reaches
    }
    ASSERT_EQ(shown_to_host.size(), 4u);
    for (auto& [shown, host] : shown_to_host) {
        SCOPED_TRACE(shown);
        for (const char* name : {"AB", "ab", "AB~1", "ab~1"}) fs::permissions(s.c_root / name, fs::perms::owner_all);
        ASSERT_EQ(dos.set_attributes(shown, dos_attr::read_only), dos_error::none);
        int changed = 0;
        for (const char* name : {"AB", "ab", "AB~1", "ab~1"}) {
            const bool read_only = (fs::status(s.c_root / name).permissions() & fs::perms::owner_write) == fs::perms::none;
            if (read_only) {
                ++changed;
                host = name;
            }
        }
        EXPECT_EQ(changed, 1);
    }
    std::set<std::string> hosts;
    for (const auto& [shown, host] : shown_to_host) hosts.insert(host);
    EXPECT_EQ(hosts.size(), 4u) << "two shown names reach one file";
}

} // namespace
} // namespace quorel::test
