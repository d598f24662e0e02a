// SPDX-License-Identifier: MIT
// The file a driver sends is the file whose line the user chose: Quorel tells the driver the
// host file behind the DOS path of its command line, and the driver's lookup, over the
// environment Quorel gave it, gives that file or refuses, never another file that has taken
// its alias meanwhile.
#include "drivers/lib/dos_lookup.h"
#include "drivers/lib/send_list.h"
#include "support/dos_fixture.h"

#include <cstdio>
#include <map>

namespace fs = std::filesystem;

namespace quorel::test {
namespace {

using PickedFileTest = DosFixture;

// What the stand-in driver wrote to `record`: its working directory, then its environment.
struct RecordedRun {
    std::string directory;
    std::map<std::string, std::string> environment;
};

// A stand-in driver that records its working directory and environment to `record`, then
// runs `then` (shell lines).
std::string recording_driver(const fs::path& record, const std::string& then = "") {
    return "#!/bin/sh\npwd > '" + record.string() + "'\nenv >> '" + record.string() + "'\n" + then;
}

RecordedRun read_recorded_run(const fs::path& record) {
    const std::vector<std::string> lines = read_lines(record);
    RecordedRun run;
    if (lines.empty()) return run;
    run.directory = lines[0];
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (const auto equals = lines[i].find('='); equals != std::string::npos)
            run.environment[lines[i].substr(0, equals)] = lines[i].substr(equals + 1);
    return run;
}

// Lists `pattern` to its end, as the browser's file list reads a directory.
void list(Dos& dos, const std::string& pattern) {
    FindRecord record;
    for (int e = dos.find_first(pattern, dos_attr::directory, record); e == dos_error::none; e = dos.find_next(record)) {
    }
}

TEST_F(PickedFileTest, DriverGetsTheListedFileOrARefusalNeverAnother) {
    const fs::path up = c / "up", record = root / "record";
    struct Case {
        const char* name;
        bool listed;                                 // the directory was listed before the run
        void (*meanwhile)(const fs::path& up);       // between the listing and the run
        const char* argument;
        std::string found;                           // the host file the driver gets ("" none)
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
        // The driver keeps the environment and the directory it was given.
        write_file(c / "dsz", recording_driver(record));
        fs::permissions(c / "dsz", fs::perms::owner_all);
        // A value in Quorel's own environment never reaches the driver as its file.
        Dos& dos = this->dos(c, {{"QUOREL_FILE", k.argument}, {"QUOREL_FILE_HOST", (up / "random-aa.bin").string()}});
        if (k.listed)
            list(dos, "C:\\UP\\*.*");
        k.meanwhile(up);
        ExecResult result = dos.exec("DSZ", {k.argument}, 0);
        ASSERT_EQ(result.outcome, ExecResult::Outcome::ran) << result.message;
        RecordedRun run = read_recorded_run(record);
        ASSERT_FALSE(run.directory.empty());
        std::string error;
        auto lookup = DosLookup::over(run.environment["QUOREL_DRIVES"], run.directory, run.environment, error);
        ASSERT_TRUE(lookup) << error;
        const auto found = lookup->file_to_send(k.argument, error);
        if (!k.found.empty()) {
            EXPECT_EQ(found.value_or(error), (up / k.found).string());
        } else {
            EXPECT_FALSE(found);
            EXPECT_EQ(error, std::string(k.argument) + ": the directory changed since the file was picked; " + k.refusal);
        }
    }
}

// Files picked together reach the driver through the list of the run; the driver's lookup
// gives every one of them, or none when any is no longer the file the user saw, or when the
// list named is not the one Quorel made.
TEST_F(PickedFileTest, DriverGetsEveryListedFileOrNone) {
    const fs::path up = c / "up", record = root / "record", kept = root / "kept";
    const std::string own_list = "@Z:\\PICKED.LST";
    struct Case {
        const char* name;
        void (*meanwhile)(const fs::path& up); // between the listing and the run
        std::string argument;                  // the list the driver is given
        std::vector<std::string> found;        // the host files the driver gets (none: refused)
        std::string refusal;
    } cases[] = {
        {"unchanged", [](const fs::path&) {}, own_list, {"random-data.bin", "b.txt"}, ""},
        {"a new file takes an alias", [](const fs::path& u) { write_file(u / "random-aa.bin", "other"); }, own_list,
         {},
         "\\UP\\RANDOM~1.BIN: the directory changed since the file was picked; that name is now another file, "
         "which is not sent"},
        {"a file is replaced",
         [](const fs::path& u) {
             write_file(u / "new", "replacement");
             fs::rename(u / "new", u / "b.txt");
         },
         own_list, {},
         "\\UP\\B.TXT: the directory changed since the file was picked; the file was replaced, and the new one is "
         "not sent"},
        {"a list of the drive's own", [](const fs::path& u) { write_file(u / "evil.lst", "\\UP\\B.TXT\n"); },
         "@C:\\UP\\EVIL.LST", {}, "C:\\UP\\EVIL.LST is not the list of files Quorel made for this run"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        fs::remove_all(up);
        fs::remove_all(kept);
        fs::create_directories(up);
        write_file(up / "random-data.bin", "the picked file");
        write_file(up / "b.txt", "the second file");
        // The driver keeps its directory, its environment and the run's directory, which goes
        // with the run.
        write_file(c / "dsz", recording_driver(record, "cp -a \"$TMPDIR\" '" + kept.string() + "'\n"));
        fs::permissions(c / "dsz", fs::perms::owner_all);
        Dos& dos = this->dos(c, {});
        list(dos, "C:\\UP\\*.*");
        k.meanwhile(up);
        const ExecResult result =
            dos.exec_with_list("DSZ", {k.argument, own_list}, {"\\UP\\RANDOM~1.BIN", "\\UP\\B.TXT"});
        ASSERT_EQ(result.outcome, ExecResult::Outcome::ran) << result.message;
        RecordedRun run = read_recorded_run(record);
        ASSERT_FALSE(run.directory.empty());
        std::map<std::string, std::string>& environment = run.environment;
        // The run's directory as it stood during the run, where the driver found it.
        const std::string run_directory = environment["TMPDIR"];
        ASSERT_FALSE(run_directory.empty());
        for (auto& [name, value] : environment)
            for (auto at = value.find(run_directory); at != std::string::npos; at = value.find(run_directory, at + 1))
                value.replace(at, run_directory.size(), kept.string());
        std::string error;
        auto lookup = DosLookup::over(environment["QUOREL_DRIVES"], run.directory, environment, error);
        ASSERT_TRUE(lookup) << error;
        const auto files = files_to_send(*lookup, k.argument, error);
        if (k.found.empty()) {
            EXPECT_FALSE(files);
            EXPECT_EQ(error, k.refusal);
            continue;
        }
        ASSERT_TRUE(files) << error;
        std::vector<std::string> found;
        for (const FileToSend& file : *files) found.push_back(file.host_path);
        EXPECT_EQ(found, (std::vector<std::string>{(up / k.found[0]).string(), (up / k.found[1]).string()}));
    }
}

} // namespace
} // namespace quorel::test
