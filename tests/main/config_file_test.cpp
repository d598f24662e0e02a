// SPDX-License-Identifier: MIT
// quorel.cfg: the bytes written, and reading its lines the way start-up does.
#include "main/config_file.h"

#include "failing_dos.h"
#include "support/scenario.h"

#include <gtest/gtest.h>

#include <set>

namespace quorel {
namespace {

// Checks quorel.cfg from both sides: the line reader and version check that read it, and
// write_config, which replaces it. The file is a 35-byte header, four version bytes, then the
// letters, the upload path and the download path, one to a line. Reading tests put bytes on the
// disk and open and close the handle themselves. Writing tests compare the file's bytes and also
// the directory's names, held in a set because directory order is not fixed, so that a stray
// temporary file shows.
std::set<std::string> files_of(const std::filesystem::path& directory) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(directory)) names.insert(e.path().filename().string());
    return names;
}

using test::FailingDos;
using test::Scenario;

// Reads from the start of the file, so a body here is lines alone, without the header and version.
std::vector<std::string> read_all_lines(Scenario& s, const std::string& body) {
    test::write_file(s.c_root / "quorel.cfg", body);
    Dos& dos = s.dos();
    int handle = -1;
    EXPECT_EQ(dos.open("quorel.cfg", OpenMode::read, handle), 0);
    ConfigLineReader reader(dos, handle);
    std::vector<std::string> lines;
    // The loop ends on a missing value, not on an empty string, so empty lines are collected too.
    while (auto line = reader.next_line()) {
        lines.push_back(*line);
        // Gives up after 11 lines, so a reader that never reports the end fails the comparison
        // instead of hanging the test.
        if (lines.size() > 10) break;
    }
    dos.close(handle);
    return lines;
}

TEST(ConfigLines, SplitLikeTheProgramAlwaysHas) {
    const std::string long_line(300, 'p');
    // Exactly the most one line can hold: the read ends before the line feed, which the next read
    // then returns as an empty line.
    const std::string full_line(279, 'q');
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> lines;
    };
    // The bodies with a NUL pass their length of 6, since a string built from the bare literal
    // would end at the NUL. What follows a NUL is dropped up to the line feed: a, NUL, b gives a,
    // and the next line is X.
    const std::vector<Case> cases{
        {"plain", "ia\nC:\\UP\nC:\\DOWN\n", {"ia", "C:\\UP", "C:\\DOWN"}},
        {"empty letters line", "\nC:\n", {"", "C:"}},
        {"CR LF keeps the CR", "ia\r\nC:\\UP\r\n", {"ia\r", "C:\\UP\r"}},
        {"a lone trailing CR is taken off once", "ia\r\r", {"ia\r"}},
        {"last line without a line feed", "ia\nC:\\UP", {"ia", "C:\\UP"}},
        {"300 characters become two lines", long_line + "\n", {std::string(279, 'p'), std::string(21, 'p')}},
        {"279 characters leave the line feed as an empty line", full_line + "\nX\n", {full_line, "", "X"}},
        {"a NUL byte ends the value", std::string("a\0b\nX\n", 6), {"a", "X"}},
        {"a NUL byte before the line feed", std::string("ab\0\nX\n", 6), {"ab", "X"}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        Scenario s;
        EXPECT_EQ(read_all_lines(s, c.body), c.lines) << c.name;
    }
}

TEST(ConfigVersion, OnlyTheFourBytesAtOffset35Count) {
    struct Case {
        const char* name;
        std::string bytes;
        bool matches;
    };
    // The version fills offsets 35 to 38, so 39 bytes are the least that can match; 35 blanks and
    // 050 make 38.
    const std::vector<Case> cases{
        {"standard header", test::config_bytes("ia", "C:", "C:"), true},
        {"any first 35 bytes", std::string(35, '#') + "0500ia\n", true},
        {"another version", std::string(35, ' ') + "0400ia\n", false},
        {"shorter than 39 bytes", std::string(35, ' ') + "050", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        Scenario s;
        test::write_file(s.c_root / "quorel.cfg", c.bytes);
        int handle = -1;
        ASSERT_EQ(s.dos().open("quorel.cfg", OpenMode::read, handle), 0);
        EXPECT_EQ(config_version_matches(s.dos(), handle), c.matches) << c.name;
        s.dos().close(handle);
    }
}

TEST(ConfigWrite, BytesOfTheFile) {
    Scenario s;
    const Settings settings{"ia", "C:\\UP", "D:"};
    ASSERT_EQ(write_config(s.dos(), settings), 0);
    EXPECT_EQ(test::read_file(s.c_root / "quorel.cfg"),
              std::string("Quorel protocol configuration file\x1A" "0500ia\nC:\\UP\nD:\n"));
    EXPECT_EQ(files_of(s.c_root), (std::set<std::string>{"quorel.cfg"}));
}

// Every temporary name taken: nothing of the user's is written over, the old file stays.
TEST(ConfigWrite, WithEveryTemporaryNameTakenNothingIsWrittenOver) {
    Scenario s;
    const std::string old = test::config_bytes("abc", "C:\\OLD", "C:\\OLD");
    test::write_file(s.c_root / "quorel.cfg", old);
    std::set<std::string> names{"quorel.cfg"};
    for (int i = 0; i < config_temporary_tries; ++i) {
        // Adding 100 and dropping the first digit pads to two places: 7 gives 107, then 07, so
        // quorel07.tmp.
        const std::string name = "quorel" + std::to_string(100 + i).substr(1) + ".tmp";
        names.insert(name);
        test::write_file(s.c_root / name, "users");
    }
    EXPECT_EQ(write_config(s.dos(), Settings{"ia", "C:\\NEW", "C:\\NEW"}), dos_error::file_exists);
    EXPECT_EQ(test::read_file(s.c_root / "quorel.cfg"), old);
    EXPECT_EQ(test::read_file(s.c_root / "quorel42.tmp"), "users");
    EXPECT_EQ(test::read_file(s.c_root / "quorel99.tmp"), "users");
    // The same names as before the call: no other temporary file was made and none of the user's
    // was removed.
    EXPECT_EQ(files_of(s.c_root), names);
}

TEST(ConfigWrite, AFailedWriteKeepsTheOldFileWhole) {
    struct Case {
        FailingDos::Fault fault;
        int error;
    };
    // One fault for each step of the save, in order. A short write is reported as a full disk,
    // while a failed close counts as a write fault, since the data may not have reached the file.
    const Case cases[] = {{FailingDos::Fault::create, dos_error::access_denied},
                          {FailingDos::Fault::write_error, dos_error::write_fault},
                          {FailingDos::Fault::short_write, dos_error::disk_full},
                          {FailingDos::Fault::close, dos_error::write_fault},
                          {FailingDos::Fault::rename, dos_error::access_denied}};
    const std::string old = test::config_bytes("abc", "C:\\OLD", "C:\\OLD");
    for (const Case& c : cases) {
        Scenario s;
        test::write_file(s.c_root / "quorel.cfg", old);
        // Wraps the scenario's own services, so the steps before the fault act on real files and
        // there can be a temporary file to clean up.
        FailingDos dos(s.dos(), c.fault);
        EXPECT_EQ(write_config(dos, Settings{"ia", "C:\\NEW", "C:\\NEW"}), c.error) << int(c.fault);
        // Even a failure at the rename, the last step, must leave the old bytes untouched, so the
        // new contents may not be written into quorel.cfg itself.
        EXPECT_EQ(test::read_file(s.c_root / "quorel.cfg"), old) << int(c.fault);
        EXPECT_EQ(files_of(s.c_root), (std::set<std::string>{"quorel.cfg"})) << "no temporary file left";
    }
}

} // namespace
} // namespace quorel
