// SPDX-License-Identifier: MIT
// The built-in copy and del: their messages on the console and what they do to the files.
#include "support/dos_fixture.h"

#include "host/drives/dos_attributes.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <map>

namespace fs = std::filesystem;

namespace quorel::test {
namespace {

// Runs copy and del command lines through the emulated DOS and compares both the console text and
// the host files with what each case expects. A test lays out files under the drive directories c
// and d, swaps in a fresh Video so that output() sees one command's rows alone, queues the keys a
// question will need, and then calls run_command. output() reads the result from the screen,
// files_in() from the directory. Most tests are tables whose rows share one machine, so screen,
// keys and files have to be put back in order between rows.
struct Command : DosFixture {
    // The console rows the command wrote (up to the first empty row).
    std::vector<std::string> output() const {
        std::vector<std::string> rows;
        for (const auto& row : console_rows(screen_rows)) {
            if (row.empty())
                break;
            rows.push_back(row);
        }
        // A command that printed nothing gives an empty vector, which is why a silent, successful
        // del is expected as {}.
        return rows;
    }
    std::vector<std::string> files_in(const fs::path& dir) const {
        std::vector<std::string> names;
        // The iterator leaves out only "." and "..", so a leftover under a dotted name would show
        // up in the comparison too.
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        // Directory order is unspecified, so the names are sorted by byte: '.' comes before
        // capitals and capitals before small letters, giving ".hidden", "Long Name.txt", "a.txt".
        // Expected lists must be written in that order.
        std::sort(names.begin(), names.end());
        return names;
    }
};

using Lines = std::vector<std::string>;
// Rows are compared whole, so the eight leading spaces count.
const std::string one_copied = "        1 file(s) copied";
const std::string none_copied = "        0 file(s) copied";

TEST_F(Command, CopyTakesADriveADirectoryOrAFileName) {
    // A destination that is a drive or directory keeps the source's host name, even when the
    // source was typed by its short name: LONGRE~1.TXT arrives as "Long Report.txt". A destination
    // file name is created in the case typed, as with COPY.TXT.
    struct Case {
        const char* command;
        Lines output;
        fs::path created; // relative to the temporary root
    } cases[] = {
        {"copy \\WORK\\REPORT.TXT D:", {one_copied}, "d/report.txt"},
        {"copy \\WORK\\REPORT.TXT D:\\", {one_copied}, "d/report.txt"},
        {"copy \\work\\report.txt \\OUT", {one_copied}, "c/out/report.txt"},
        {"copy \\WORK\\LONGRE~1.TXT \\OUT", {one_copied}, "c/out/Long Report.txt"},
        {"copy \\WORK\\REPORT.TXT \\OUT\\COPY.TXT", {one_copied}, "c/out/COPY.TXT"},
        {"copy \\WORK\\REPORT.TXT D:NEW.TXT", {one_copied}, "d/NEW.TXT"},
        {"copy \\WORK\\REPORT.TXT", {one_copied}, "c/report.txt"}, // into the current directory
        {"copy \\WORK\\*.TXT \\OUT", {"        2 file(s) copied"}, "c/out/report.txt"},
        {"COPY   \\WORK\\REPORT.TXT   D:   ", {one_copied}, "d/report.txt"},
    };
    for (const auto& k : cases) {
        // Both drives are rebuilt for each row. The first two rows both create d/report.txt, so
        // without this the second would meet an existing file and ask about overwriting with no
        // key queued.
        fs::remove_all(c);
        fs::remove_all(d);
        fs::create_directories(c / "work");
        fs::create_directories(c / "out");
        fs::create_directories(d);
        write_file(c / "work" / "report.txt", "report");
        write_file(c / "work" / "Long Report.txt", "long");
        machine.video = Video{};
        // The this-> is needed: the new variable dos is already in scope in its own initializer
        // and hides the member function.
        Dos& dos = this->dos();
        dos.run_command(k.command);
        EXPECT_EQ(output(), k.output) << k.command;
        // For the wildcard row only one of the two copies is looked up here; the other is covered
        // by the count of 2 in the output.
        EXPECT_TRUE(fs::exists(root / k.created)) << k.command;
        EXPECT_EQ(read_file(c / "work" / "report.txt"), "report");
    }
}

TEST_F(Command, CopyRefusals) {
    fs::create_directories(c / "work");
    write_file(c / "work" / "report.txt", "report");
    // Two names for one inode: comparing paths would not show that SAME.TXT is the source, so the
    // refusal has to rest on the identity of the file.
    fs::create_hard_link(c / "work" / "report.txt", c / "work" / "same.txt");
    // "&" does not separate commands: with D: the whole rest of the line comes back as the
    // destination's name, and no question from del appears. Refused copies end with the zero
    // count, while a missing parameter or an unknown command prints a single row without it.
    struct Case {
        const char* command;
        Lines output;
    } cases[] = {
        {"copy \\WORK\\NONE.TXT D:", {"File not found - \\WORK\\NONE.TXT", none_copied}},
        {"copy \\NOWHERE\\NONE.TXT D:", {"File not found - \\NOWHERE\\NONE.TXT", none_copied}},
        {"copy Q:\\WORK\\REPORT.TXT D:", {"Invalid drive", none_copied}},
        {"copy \\WORK\\REPORT.TXT \\WORK", {"File cannot be copied onto itself", none_copied}},
        {"copy \\WORK\\REPORT.TXT \\work\\report.txt", {"File cannot be copied onto itself", none_copied}},
        {"copy \\WORK\\REPORT.TXT \\WORK\\SAME.TXT", {"File cannot be copied onto itself", none_copied}},
        {"copy \\WORK\\REPORT.TXT A:", {"Invalid drive", none_copied}},
        {"copy \\WORK\\REPORT.TXT A: & del *.*", {"Invalid drive", none_copied}},
        {"copy \\WORK\\REPORT.TXT D: & del *.*", {"File creation error - D: & del *.*", none_copied}},
        {"copy \\WORK\\REPORT.TXT \\NO\\X.TXT", {"Path not found - \\NO\\X.TXT", none_copied}},
        {"copy \\WORK\\*.TXT D:ONE.TXT", {"Cannot copy several files onto one file - D:ONE.TXT", none_copied}},
        {"copy", {"Required parameter missing"}},
        {"format c:", {"Bad command or file name"}},
        {"copyx a b", {"Bad command or file name"}},
    };
    for (const auto& k : cases) {
        machine.video = Video{};
        Dos& dos = this->dos();
        dos.run_command(k.command);
        EXPECT_EQ(output(), k.output) << k.command;
    }
    EXPECT_EQ(read_file(c / "work" / "report.txt"), "report") << "the source is never truncated";
    // The files are laid out once, before the loop, because no row may change them; this and the
    // next check confirm it for all rows together. The extra parentheses keep the macro from
    // splitting the list at its comma.
    EXPECT_EQ(files_in(c / "work"), (Lines{"report.txt", "same.txt"}));
    EXPECT_EQ(files_in(d), Lines{});
}

TEST_F(Command, ExistingDestinationIsOverwrittenOnlyOnYes) {
    write_file(c / "new.txt", "new");
    // Only the accepted answer is echoed: "xqY" shows just Y, and Esc is shown and treated as N.
    struct Case {
        const char* keys;
        Lines output;
        const char* contents;
    } cases[] = {
        {"y", {"Overwrite D:NEW.TXT (Yes/No)?Y", one_copied}, "new"},
        {"n", {"Overwrite D:NEW.TXT (Yes/No)?N", none_copied}, "old"},
        {"xqY", {"Overwrite D:NEW.TXT (Yes/No)?Y", one_copied}, "new"}, // other keys are not answers
        {"\x1b", {"Overwrite D:NEW.TXT (Yes/No)?N", none_copied}, "old"},
    };
    for (const auto& k : cases) {
        // Put back each round, or the "new" left by a Yes would hide a wrong result in the next
        // row.
        write_file(d / "new.txt", "old");
        machine.video = Video{};
        // Queued before the command runs, since the question is asked and answered inside
        // run_command.
        machine.keyboard.type(k.keys);
        this->dos().run_command("copy \\NEW.TXT D:");
        EXPECT_EQ(output(), k.output) << k.keys;
        EXPECT_EQ(read_file(d / "new.txt"), k.contents) << k.keys;
        // Ignored keys must be consumed as well, or they would answer the next row's question.
        EXPECT_TRUE(machine.keyboard.empty());
    }
    // The last row answered with Esc, so the file still holds "old" here. The question comes first
    // and the refusal only after a Yes.
    fs::permissions(d / "new.txt", fs::perms(0444));
    machine.video = Video{};
    machine.keyboard.type("y");
    this->dos().run_command("copy \\NEW.TXT D:");
    EXPECT_EQ(output(), (Lines{"Overwrite D:NEW.TXT (Yes/No)?Y", "Access denied - D:NEW.TXT", none_copied}));
    EXPECT_EQ(read_file(d / "new.txt"), "old");
}

TEST_F(Command, CopyOntoAFullDiskRemovesThePartialFile) {
    // The user check comes first, so mount is not even tried without root.
    if (::geteuid() != 0 || ::system(("mount -t tmpfs -o size=64k tmpfs '" + d.string() + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    // 300 KiB cannot fit in the 64 KiB file system, so the copy must fail partway, while the 8
    // bytes of "previous" do fit.
    write_file(c / "big.bin", std::string(300 * 1024, 'b'));
    write_file(d / "big.bin", "previous");
    Dos& dos = this->dos();
    dos.run_command("copy \\BIG.BIN D:\\FRESH.BIN");
    Lines fresh = output();
    auto left_fresh = files_in(d);
    machine.video = Video{};
    machine.keyboard.type("y");
    dos.run_command("copy \\BIG.BIN D:");
    Lines over = output();
    // The directory and the old file are read while the file system is still mounted; after umount
    // its contents are out of reach.
    auto left_over = files_in(d);
    std::string previous = read_file(d / "big.bin");
    // Dropped before umount, which fails as busy while anything on the file system is held open.
    dos_ptr.reset();
    EXPECT_EQ(::system(("umount '" + d.string() + "'").c_str()), 0);

    EXPECT_EQ(fresh, (Lines{"Insufficient disk space - D:\\FRESH.BIN", "The partial copy was removed", none_copied}));
    EXPECT_EQ(left_fresh, (Lines{"big.bin"}));
    // A failed overwrite must leave the old file whole, so its message differs from that of a
    // fresh name, where only the partial copy is removed.
    EXPECT_EQ(over, (Lines{"Overwrite D:BIG.BIN (Yes/No)?Y", "Insufficient disk space - D:BIG.BIN",
                           "The copy was removed; D:BIG.BIN is unchanged", none_copied}));
    EXPECT_EQ(left_over, (Lines{"big.bin"}));
    EXPECT_EQ(previous, "previous");
}

TEST_F(Command, DelRemovesFilesAndSaysWhenItCannot) {
    fs::create_directories(c / "work");
    // "?" stands for one character, so ?.TXT takes a.txt and b.txt but not "Long Name.txt". A bare
    // directory acts like *.* and asks first; after Yes the locked file is reported and the others
    // still go. The dotted file stays in every row.
    struct Case {
        const char* command;
        const char* keys;
        Lines output;
        Lines left; // in \WORK afterwards
    } cases[] = {
        {"del \\WORK\\A.TXT", "", {}, {".hidden", "Long Name.txt", "b.txt", "locked.txt"}},
        {"del \\work\\longna~1.txt", "", {}, {".hidden", "a.txt", "b.txt", "locked.txt"}},
        {"del \\WORK\\NONE.TXT", "", {"File not found"}, {".hidden", "Long Name.txt", "a.txt", "b.txt", "locked.txt"}},
        {"del \\NOWHERE\\A.TXT", "", {"File not found"}, {".hidden", "Long Name.txt", "a.txt", "b.txt", "locked.txt"}},
        {"del Q:\\A.TXT", "", {"Invalid drive"}, {".hidden", "Long Name.txt", "a.txt", "b.txt", "locked.txt"}},
        {"del \\WORK\\LOCKED.TXT", "", {"Access denied - LOCKED.TXT"}, {".hidden", "Long Name.txt", "a.txt", "b.txt", "locked.txt"}},
        {"del \\WORK\\?.TXT", "", {}, {".hidden", "Long Name.txt", "locked.txt"}},
        {"del \\WORK\\*.*", "n", {"All files in directory will be deleted!", "Are you sure (Y/N)?N"},
         {".hidden", "Long Name.txt", "a.txt", "b.txt", "locked.txt"}},
        {"del \\WORK", "y", {"All files in directory will be deleted!", "Are you sure (Y/N)?Y", "Access denied - LOCKED.TXT"},
         {".hidden", "locked.txt"}},
        {"del \\WORK\\A.TXT \\WORK\\B.TXT", "", {"Too many parameters - \\WORK\\B.TXT"},
         {".hidden", "Long Name.txt", "a.txt", "b.txt", "locked.txt"}},
        {"del", "", {"Required parameter missing"}, {".hidden", "Long Name.txt", "a.txt", "b.txt", "locked.txt"}},
    };
    for (const auto& k : cases) {
        // Only missing files are written again; locked.txt is read-only after the first round, and
        // rewriting it would fail for an ordinary user.
        for (const char* name : {"a.txt", "b.txt", "Long Name.txt", ".hidden", "locked.txt"})
            if (!fs::exists(c / "work" / name))
                write_file(c / "work" / name, "x");
        fs::permissions(c / "work" / "locked.txt", fs::perms(0444));
        machine.video = Video{};
        machine.keyboard.type(k.keys);
        this->dos().run_command(k.command);
        EXPECT_EQ(output(), k.output) << k.command;
        EXPECT_EQ(files_in(c / "work"), k.left) << k.command;
    }
}

// As DOS's command interpreter, copy and del do not see a hidden or a system file: named, it
// is "File not found"; matched by a wildcard, it is passed over. Toggled off, it is a file again.
TEST_F(Command, HiddenAndSystemFilesAreNotFound) {
    fs::create_directories(c / "work");
    fs::create_directories(c / "out");
    if (!keeps_extended_attributes(c.string()))
        GTEST_SKIP() << "the file system keeps no extended attributes";
    // The 0x06 of hs.txt combines 0x02 and 0x04. The 0x20 of ar.txt has neither bit, so that file
    // is found like a.txt, which gets no attribute at all.
    const std::map<std::string, const char*> stored{{"h.txt", "0x02"}, {"s.txt", "0x04"}, {"hs.txt", "0x06"},
                                                    {"ar.txt", "0x20"}, {"a.txt", nullptr}};
    const Lines all{"a.txt", "ar.txt", "h.txt", "hs.txt", "s.txt"};
    // A pattern that matches only concealed files counts as no match: ?S.TXT fits hs.txt alone and
    // gives "File not found", whereas *.TXT quietly takes a.txt and ar.txt and leaves the other
    // three.
    struct Case {
        const char* command;
        const char* keys;
        Lines output;
        Lines work; // left in \WORK
        Lines out;  // in \OUT
    } cases[] = {
        {"del \\WORK\\H.TXT", "", {"File not found"}, all, {}},
        {"del \\WORK\\S.TXT", "", {"File not found"}, all, {}},
        {"del \\work\\hs.txt", "", {"File not found"}, all, {}},
        {"del \\WORK\\AR.TXT", "", {}, {"a.txt", "h.txt", "hs.txt", "s.txt"}, {}},
        {"del \\WORK\\?S.TXT", "", {"File not found"}, all, {}},
        {"del \\WORK\\*.TXT", "", {}, {"h.txt", "hs.txt", "s.txt"}, {}},
        {"del \\WORK", "y", {"All files in directory will be deleted!", "Are you sure (Y/N)?Y"},
         {"h.txt", "hs.txt", "s.txt"}, {}},
        {"copy \\WORK\\H.TXT \\OUT", "", {"File not found - \\WORK\\H.TXT", none_copied}, all, {}},
        {"copy \\WORK\\S.TXT \\OUT\\NEW.TXT", "", {"File not found - \\WORK\\S.TXT", none_copied}, all, {}},
        {"copy \\WORK\\H*.* \\OUT", "", {"File not found - \\WORK\\H*.*", none_copied}, all, {}},
        {"copy \\WORK\\*.TXT \\OUT", "", {"        2 file(s) copied"}, all, {"a.txt", "ar.txt"}},
    };
    for (const auto& k : cases) {
        for (const auto& [name, bits] : stored) {
            if (!fs::exists(c / "work" / name))
                write_file(c / "work" / name, name);
            if (bits) {
                // The length 4 covers the text, such as "0x02", without its terminator. It is set
                // in every round because a file deleted and written again has lost its attributes.
                ASSERT_EQ(::setxattr((c / "work" / name).c_str(), "user.DOSATTRIB", bits, 4, 0), 0);
            }
        }
        fs::remove_all(c / "out");
        fs::create_directories(c / "out");
        machine.video = Video{};
        machine.keyboard.type(k.keys);
        this->dos().run_command(k.command);
        EXPECT_EQ(output(), k.output) << k.command;
        EXPECT_EQ(files_in(c / "work"), k.work) << k.command;
        EXPECT_EQ(files_in(c / "out"), k.out) << k.command;
    }

    // With its attribute toggled off, the file is one like any other.
    Dos& dos = this->dos();
    // h.txt has survived every row with its 0x02. Once that is cleared, the command that gave
    // "File not found" in the first row removes it silently.
    ASSERT_EQ(dos.set_attributes("\\WORK\\H.TXT", 0), dos_error::none);
    machine.video = Video{};
    dos.run_command("del \\WORK\\H.TXT");
    EXPECT_EQ(output(), Lines{});
    EXPECT_FALSE(fs::exists(c / "work" / "h.txt"));
}

} // namespace
} // namespace quorel::test
