// SPDX-License-Identifier: MIT
// The file a driver sends is the file whose line the user chose: Quorel tells the driver the
// host file behind the DOS path of its command line, and quorel-hostpath, run by the driver
// as the real drivers run it, gives that file or refuses, never another file that has taken
// its alias meanwhile.
#include "support/dos_fixture.h"

#include <cstdio>

namespace fs = std::filesystem;

namespace quorel::test {
namespace {

using NamedFileTest = DosFixture;

// Lists `pattern` to its end, as the browser's file list reads a directory.
void list(Dos& dos, const std::string& pattern) {
    FindRecord record;
    for (int e = dos.find_first(pattern, dos_attr::directory, record); e == dos_error::none; e = dos.find_next(record)) {
    }
}

TEST_F(NamedFileTest, DriverGetsTheListedFileOrARefusalNeverAnother) {
    const std::string hostpath = std::string(QUOREL_BINARY_DIR) + "/quorel-hostpath";
    const fs::path up = c / "up", record = root / "record";
    struct Case {
        const char* name;
        bool listed;                                 // the directory was listed before the run
        void (*meanwhile)(const fs::path& up);       // between the listing and the run
        const char* argument;
        std::string printed;                         // quorel-hostpath's output ("" none)
        const char* refusal;                         // the end of its message ("" none)
    } cases[] = {
        {"unchanged", true, [](const fs::path&) {}, "C:\\UP\\RANDOM~1.BIN", "random-data.bin", ""},
        {"a new file takes the alias", true, [](const fs::path& u) { write_file(u / "random-aa.bin", "other"); },
         "C:\\UP\\RANDOM~1.BIN", "", "that name is now another file, which is not sent"},
        {"the file is replaced", true,
         [](const fs::path& u) {
             write_file(u / "new", "replacement");
             fs::rename(u / "new", u / "random-data.bin");
         },
         "C:\\UP\\RANDOM~1.BIN", "", "the file was replaced, and the new one is not sent"},
        {"the file is gone and another takes the alias", true,
         [](const fs::path& u) {
             fs::remove(u / "random-data.bin");
             write_file(u / "random-zz.bin", "other");
         },
         "C:\\UP\\RANDOM~1.BIN", "", "that name is now another file, which is not sent"},
        {"typed, never listed", false, [](const fs::path&) {}, "\\UP\\random~1.bin", "random-data.bin", ""},
        {"a file about to be received", true, [](const fs::path&) {}, "C:\\UP\\NEW.TXT", "NEW.TXT", ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        fs::remove_all(up);
        fs::create_directories(up);
        write_file(up / "random-data.bin", "the picked file");
        // The driver runs quorel-hostpath on its file argument, as DSZ and PCKERMIT do.
        write_file(c / "dsz", "#!/bin/sh\n'" + hostpath + "' \"$1\" > '" + record.string() + "' 2>&1\n");
        fs::permissions(c / "dsz", fs::perms::owner_all);
        // A value in Quorel's own environment never reaches the driver as its file.
        Dos& dos = this->dos(c, {{"QUOREL_FILE", k.argument}, {"QUOREL_FILE_HOST", (up / "random-aa.bin").string()}});
        if (k.listed)
            list(dos, "C:\\UP\\*.*");
        k.meanwhile(up);
        ExecResult result = dos.exec("DSZ", {k.argument});
        ASSERT_EQ(result.outcome, ExecResult::Outcome::ran) << result.message;
        const std::vector<std::string> lines = read_lines(record);
        ASSERT_EQ(lines.size(), 1u);
        if (!k.printed.empty()) {
            EXPECT_EQ(lines[0], (up / k.printed).string());
        } else {
            EXPECT_EQ(lines[0], std::string("quorel-hostpath: ") + k.argument +
                                    ": the directory changed since the file was picked; " + k.refusal);
        }
    }
}

// Files picked together reach the driver through the list of the run; quorel-hostpath --list
// gives every one of them, or none when any is no longer the file the user saw, or when the
// list named is not the one Quorel made.
TEST_F(NamedFileTest, DriverGetsEveryListedFileOrNone) {
    const std::string hostpath = std::string(QUOREL_BINARY_DIR) + "/quorel-hostpath";
    const fs::path up = c / "up", record = root / "record";
    const std::string own_list = "@Z:\\PICKED.LST";
    struct Case {
        const char* name;
        void (*meanwhile)(const fs::path& up); // between the listing and the run
        std::string argument;                  // the list the driver is given
        std::vector<std::string> printed;      // quorel-hostpath's output, its reasons included
    } cases[] = {
        {"unchanged", [](const fs::path&) {}, own_list,
         {(up / "random-data.bin").string(), (up / "b.txt").string(), "status 0"}},
        {"a new file takes an alias", [](const fs::path& u) { write_file(u / "random-aa.bin", "other"); }, own_list,
         {"quorel-hostpath: \\UP\\RANDOM~1.BIN: the directory changed since the file was picked; that name is now "
          "another file, which is not sent",
          "status 1"}},
        {"a file is replaced",
         [](const fs::path& u) {
             write_file(u / "new", "replacement");
             fs::rename(u / "new", u / "b.txt");
         },
         own_list,
         {"quorel-hostpath: \\UP\\B.TXT: the directory changed since the file was picked; the file was replaced, "
          "and the new one is not sent",
          "status 1"}},
        {"a list of the drive's own", [](const fs::path& u) { write_file(u / "evil.lst", "\\UP\\B.TXT\n"); },
         "@C:\\UP\\EVIL.LST",
         {"quorel-hostpath: @C:\\UP\\EVIL.LST is not the list of files Quorel made for this run", "status 1"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        fs::remove_all(up);
        fs::create_directories(up);
        write_file(up / "random-data.bin", "the picked file");
        write_file(up / "b.txt", "the second file");
        const std::string r = record.string();
        write_file(c / "dsz", "#!/bin/sh\n'" + hostpath + "' --list \"$1\" > '" + r + ".raw' 2>&1\nstatus=$?\n" +
                                  "tr '\\0' '\\n' < '" + r + ".raw' > '" + r + "'\necho \"status $status\" >> '" + r + "'\n");
        fs::permissions(c / "dsz", fs::perms::owner_all);
        Dos& dos = this->dos(c, {});
        list(dos, "C:\\UP\\*.*");
        k.meanwhile(up);
        const ExecResult result =
            dos.exec_with_list("DSZ", {k.argument, own_list}, {"\\UP\\RANDOM~1.BIN", "\\UP\\B.TXT"});
        ASSERT_EQ(result.outcome, ExecResult::Outcome::ran) << result.message;
        EXPECT_EQ(read_lines(record), k.printed);
    }
}

} // namespace
} // namespace quorel::test
