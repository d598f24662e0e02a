// SPDX-License-Identifier: MIT
// The drive map, the current drive and the per-drive current directories.
#include "support/dos_fixture.h"

#include "host/drives/drive_view.h"
#include "support/scratch_mount.h"

namespace fs = std::filesystem;

namespace quorel::test {
namespace {

TEST(DriveMap, ParsesLettersToDirectories) {
    struct Case {
        const char* map_text;
        std::map<int, std::string> drives;
    } cases[] = {
        {"", {{2, "/"}}},
        {"C=/", {{2, "/"}}},
        {"C=/;D=/srv/files", {{2, "/"}, {3, "/srv/files"}}},
        {"d=/srv/files/;", {{3, "/srv/files"}}},
        {" A=/mnt/floppy ; C=/home ", {{0, "/mnt/floppy"}, {2, "/home"}}},
        {"C=/a b/c", {{2, "/a b/c"}}},
    };
    for (const auto& c : cases) {
        auto parsed = parse_drive_map(c.map_text);
        ASSERT_TRUE(parsed) << c.map_text;
        EXPECT_EQ(*parsed, c.drives) << c.map_text;
    }
    EXPECT_EQ(format_drive_map({{2, "/"}, {3, "/srv/files"}}), "C=/;D=/srv/files");
}

TEST(DriveMap, RefusesMalformedValuesInWords) {
    struct Case {
        const char* map_text;
        const char* error;
    } cases[] = {
        {"C", "QUOREL_DRIVES: \"C\" is not of the form LETTER=/DIRECTORY"},
        {"C:/x", "QUOREL_DRIVES: \"C:/x\" is not of the form LETTER=/DIRECTORY"},
        {"1=/x", "QUOREL_DRIVES: \"1=/x\" is not of the form LETTER=/DIRECTORY"},
        {"C=relative", "QUOREL_DRIVES: the directory of drive C: must be an absolute path"},
        {"C=/a;c=/b", "QUOREL_DRIVES: drive C: is mapped twice"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parse_drive_map(c.map_text, &error)) << c.map_text;
        EXPECT_EQ(error, c.error);
    }
}

using Drives = DosFixture;

TEST_F(Drives, CurrentDriveIsTheLongestMatchOfTheWorkingDirectory) {
    fs::create_directories(c / "work" / "inner");
    d = c / "work"; // D: inside C:
    Dos& dos = this->dos(c / "work" / "inner");
    EXPECT_EQ(dos.current_drive(), 3);
    EXPECT_EQ(dos.getcwd(), "D:\\INNER");
    EXPECT_EQ(dos.current_directory(2), "\\");
}

TEST_F(Drives, WorkingDirectoryOutsideEveryDriveIsRefused) {
    DosConfig config;
    config.drives = {{2, c.string()}};
    config.working_directory = d.string();
    std::string error;
    EXPECT_EQ(make_host_dos(machine.video, machine.keyboard, machine.display, config, &error), nullptr);
    EXPECT_NE(error.find("is on no drive of QUOREL_DRIVES"), std::string::npos) << error;
}

// The drivers are told the drives as "C=/ROOT;D=/ROOT": a root whose real path holds ';' or
// '=' would read back as other drives, so Quorel does not start with it.
TEST_F(Drives, ARootWhosePathHoldsASemicolonOrAnEqualsSignIsRefused) {
    fs::create_directories(root / "a;D=" / "etc");
    fs::create_directories(root / "x=y");
    fs::create_symlink(root / "a;D=", root / "plain"); // the name given is plain, its real path is not
    for (const fs::path& odd : {root / "a;D=", root / "x=y", root / "plain"}) {
        SCOPED_TRACE(odd.string());
        DosConfig config;
        config.drives = {{2, c.string()}, {3, odd.string()}};
        config.working_directory = c.string();
        std::string error;
        EXPECT_EQ(make_host_dos(machine.video, machine.keyboard, machine.display, config, &error), nullptr);
        const std::string real = fs::canonical(odd).string();
        EXPECT_EQ(error, "QUOREL_DRIVES: drive D: is \"" + real +
                             "\", whose path holds ';' or '=', which the drivers would take for more drives; "
                             "map it to a directory whose path has neither");
    }
}

TEST_F(Drives, EachDriveKeepsItsOwnCurrentDirectory) {
    fs::create_directories(c / "work" / "sub");
    fs::create_directories(d / "files");
    Dos& dos = this->dos(c / "work");
    EXPECT_EQ(dos.getcwd(), "C:\\WORK");

    EXPECT_EQ(dos.change_directory("D:\\FILES"), dos_error::none);
    EXPECT_EQ(dos.current_drive(), 2) << "changing another drive's directory keeps the drive";
    EXPECT_EQ(dos.current_directory(3), "\\FILES");
    EXPECT_EQ(dos.getcwd(), "C:\\WORK");

    EXPECT_EQ(dos.change_directory("sub"), dos_error::none);
    EXPECT_EQ(dos.getcwd(), "C:\\WORK\\SUB");
    EXPECT_EQ(dos.change_directory("D:.."), dos_error::none);
    EXPECT_EQ(dos.current_directory(3), "\\");

    dos.select_drive(3);
    EXPECT_EQ(dos.getcwd(), "D:\\");
    EXPECT_EQ(dos.current_directory(-1), "\\");
    dos.select_drive(0); // A: is not mapped
    EXPECT_EQ(dos.current_drive(), 3);
    EXPECT_FALSE(dos.drive_exists(0));
    EXPECT_TRUE(dos.drive_exists(2));
    EXPECT_EQ(dos.change_directory("C:\\"), dos_error::none);
    EXPECT_EQ(dos.current_directory(2), "\\");
}

TEST_F(Drives, EnvironmentIsTheConfiguredOneNotTheProcesses) {
    ASSERT_NE(::getenv("PATH"), nullptr);
    Dos& dos = this->dos({}, {{"COMSPEC", "/bin/sh"}, {"PATH", "/opt/bin"}});
    EXPECT_EQ(dos.getenv("COMSPEC"), "/bin/sh");
    EXPECT_EQ(dos.getenv("PATH"), "/opt/bin");
    EXPECT_EQ(dos.getenv("comspec"), std::nullopt);
    EXPECT_EQ(dos.getenv("QUOREL_NOT_SET"), std::nullopt);
}

TEST_F(Drives, PathsStayInsideTheirDrive) {
    fs::create_directories(c / "a" / "b");
    Dos& dos = this->dos();
    struct Case {
        const char* path;
        int result;
        const char* cwd;
    } cases[] = {
        {"C:\\..", dos_error::none, "C:\\"},
        {"\\A\\B\\..\\..\\..\\..", dos_error::none, "C:\\"},
        {"\\a\\.\\b", dos_error::none, "C:\\A\\B"},
        {"..\\..\\..\\a", dos_error::none, "C:\\A"},
        {"C:/a/b", dos_error::none, "C:\\A\\B"},
        {"\\nothing", dos_error::path_not_found, "C:\\A\\B"},
        {"Q:\\DATA", dos_error::invalid_drive, "C:\\A\\B"},
        {"\\a\\b\\", dos_error::none, "C:\\A\\B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dos.change_directory(c.path), c.result) << c.path;
        EXPECT_EQ(dos.getcwd(), c.cwd) << c.path;
    }
}

// A file system mounted inside a drive is no part of it, whether or not its parent's names were
// read before: nothing in it is reached, not even through a link, and nothing is made in it.
TEST_F(Drives, AnotherMountInsideTheDriveIsNoPartOfIt) {
    fs::create_directories(c / "mnt");
    fs::create_directories(c / "plain");
    ScratchMount mount(c / "mnt");
    if (!mount.mounted) GTEST_SKIP() << mount.reason;
    fs::create_directories(c / "mnt" / "sub");
    write_file(c / "mnt" / "file.txt", "x");
    fs::create_symlink(c / "mnt" / "file.txt", c / "link.txt");
    for (const bool names_read_first : {false, true}) {
        SCOPED_TRACE(names_read_first ? "after a search of the root" : "before any search");
        Dos& dos = this->dos();
        if (names_read_first) {
            FindRecord record;
            ASSERT_EQ(dos.find_first("\\*.*", dos_attr::directory, record), dos_error::none);
        }
        EXPECT_EQ(dos.change_directory("\\PLAIN"), dos_error::none);
        EXPECT_EQ(dos.change_directory("\\"), dos_error::none);
        for (const char* path : {"\\MNT", "\\MNT\\SUB", "MNT\\..\\PLAIN"}) {
            EXPECT_EQ(dos.change_directory(path), dos_error::path_not_found) << path;
            EXPECT_EQ(dos.getcwd(), "C:\\") << path;
        }
        std::uint8_t attribute = 0;
        EXPECT_EQ(dos.get_attributes("\\MNT", attribute), dos_error::file_not_found);
        EXPECT_EQ(dos.get_attributes("\\MNT\\FILE.TXT", attribute), dos_error::path_not_found);
        int handle = -1;
        EXPECT_EQ(dos.open("\\MNT\\FILE.TXT", OpenMode::read, handle), dos_error::path_not_found);
        EXPECT_EQ(dos.create("\\MNT\\NEW.TXT", handle), dos_error::path_not_found);
        // A link inside the drive to a file of the other mount is not a file of the drive.
        EXPECT_EQ(dos.open("\\LINK.TXT", OpenMode::read, handle), dos_error::file_not_found);
        EXPECT_FALSE(fs::exists(c / "mnt" / "NEW.TXT"));
        EXPECT_FALSE(fs::exists(c / "mnt" / "new.txt"));
    }
}

TEST_F(Drives, LookupsAcceptDosNamesAliasesAndLongNames) {
    fs::create_directories(c / "Program Files" / "Long Directory Name");
    fs::create_directories(c / "docs");
    fs::create_directories(c / "Mixed");
    fs::create_directories(c / "mixed");
    fs::create_directories(c / "real" / "target");
    fs::create_directory_symlink(c / "real" / "target", c / "linked");
    Dos& dos = this->dos();
    struct Case {
        const char* path;
        int result;
        const char* cwd; // after a successful change
    } cases[] = {
        {"\\DOCS", dos_error::none, "C:\\DOCS"},
        {"\\docs", dos_error::none, "C:\\DOCS"},
        {"\\DoCs", dos_error::none, "C:\\DOCS"},
        {"\\PROGRA~1", dos_error::none, "C:\\PROGRA~1"},
        {"\\progra~1\\longdi~1", dos_error::none, "C:\\PROGRA~1\\LONGDI~1"},
        {"\\Program Files\\Long Directory Name", dos_error::none, "C:\\PROGRA~1\\LONGDI~1"},
        {"\\program files", dos_error::none, "C:\\PROGRA~1"},
        {"\\MIXED~1", dos_error::none, "C:\\MIXED~1"}, // "Mixed" sorts before "mixed"
        {"\\MIXED~2", dos_error::none, "C:\\MIXED~2"},
        {"\\mixed", dos_error::none, "C:\\MIXED~2"},
        {"\\PROGRA~2", dos_error::path_not_found, nullptr},
        {"\\linked", dos_error::path_not_found, nullptr}, // a link to a directory is not followed
        {"\\real\\target", dos_error::none, "C:\\REAL\\TARGET"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(dos.change_directory("C:\\"), dos_error::none);
        EXPECT_EQ(dos.change_directory(c.path), c.result) << c.path;
        if (c.cwd) {
            EXPECT_EQ(dos.getcwd(), c.cwd) << c.path;
        }
    }
}

// The host directory a DOS path resolves to, or "error N".
std::string resolved(DriveView& drives, const char* path) {
    DirectoryPlace place;
    const int e = drives.resolve_directory(path, place);
    return e ? "error " + std::to_string(e) : drives.host_path(place);
}

// Names read once are trusted until a path stops holding; what the file system shows then wins.
TEST(KeptNames, ChangedDirectoriesAreNeverFollowedWrongly) {
    TempDir root;
    fs::path c = root / "c";
    fs::create_directories(c / "Sub Dir" / "inner");
    fs::create_directories(root / "outside" / "inner");
    fs::create_directories(c / "plain");
    DriveView drives({{2, c.string()}}, c.string());
    drives.names().set_settle_time(0); // keep every table read
    auto resolve = [&](const char* path) { return resolved(drives, path); };
    ASSERT_EQ(resolve("\\SUBDIR~1\\INNER"), (c / "Sub Dir" / "inner").string());
    ASSERT_EQ(resolve("\\PLAIN"), (c / "plain").string());

    // A directory swapped for a link to one outside the drive.
    fs::rename(c / "Sub Dir", root / "moved");
    fs::create_directory_symlink(root / "outside", c / "Sub Dir");
    EXPECT_EQ(resolve("\\SUBDIR~1\\INNER"), "error 3");
    EXPECT_EQ(resolve("\\SUBDIR~1"), "error 3");

    // Renamed and removed directories.
    fs::rename(c / "plain", c / "renamed");
    EXPECT_EQ(resolve("\\PLAIN"), "error 3");
    EXPECT_EQ(resolve("\\RENAMED"), (c / "renamed").string());
    fs::remove(c / "renamed");
    EXPECT_EQ(resolve("\\RENAMED"), "error 3");
}

// A name given exactly as the host spells it opens without the directory's names being read
// (a working directory of a million files costs start-up nothing); any other spelling reads
// them, when it is first needed.
TEST(KeptNames, AnExactNameIsFoundWithoutReadingItsDirectory) {
    TempDir root;
    fs::path c = root / "c";
    fs::create_directories(c / "sub");
    write_file(c / "quorel.cfg", "x");
    write_file(c / "Long File Name.txt", "y");
    DriveView drives({{2, c.string()}}, c.string());
    drives.names().set_settle_time(0); // keep every table read
    DirectoryPlace place;
    FoundEntry found;
    for (const char* exact : {"quorel.cfg", "Long File Name.txt", "sub"}) {
        ASSERT_EQ(drives.resolve_entry(std::string("C:\\") + exact, place, found), dos_error::none) << exact;
        EXPECT_EQ(found.host_name, exact);
        EXPECT_EQ(drives.names().kept(c.string()), nullptr) << exact << ": the directory was read";
    }
    const DirectoryPlace top{2, {}};
    for (const char* not_an_entry : {".", ".."})
        EXPECT_EQ(drives.find_entry(top, not_an_entry, found), dos_error::file_not_found) << not_an_entry;
    ASSERT_EQ(drives.resolve_entry("C:\\QUOREL.CFG", place, found), dos_error::none);
    EXPECT_EQ(found.host_name, "quorel.cfg");
    EXPECT_NE(drives.names().kept(c.string()), nullptr) << "another spelling needs the directory's names";
    ASSERT_EQ(drives.resolve_entry("C:\\LONGFI~1.TXT", place, found), dos_error::none);
    EXPECT_EQ(found.host_name, "Long File Name.txt");
}

// A kept directory swapped for a link to another directory of the same drive: the link is not
// followed, though it leads nowhere outside.
TEST(KeptNames, ADirectorySwappedForALinkWithinTheDriveIsNotEntered) {
    TempDir root;
    fs::path c = root / "c";
    fs::create_directories(c / "Sub Dir" / "inner");
    fs::create_directories(c / "other" / "inner");
    DriveView drives({{2, c.string()}}, c.string());
    drives.names().set_settle_time(0); // keep every table read
    auto resolve = [&](const char* path) { return resolved(drives, path); };
    ASSERT_EQ(resolve("\\SUBDIR~1\\INNER"), (c / "Sub Dir" / "inner").string());

    fs::rename(c / "Sub Dir", root / "moved");
    fs::create_directory_symlink("other", c / "Sub Dir");
    EXPECT_EQ(resolve("\\SUBDIR~1\\INNER"), "error 3");
    EXPECT_EQ(resolve("\\SUBDIR~1"), "error 3");
}

} // namespace
} // namespace quorel::test
