// SPDX-License-Identifier: MIT
// The file a driver sends is the file whose line the user chose: Quorel tells the driver the
// host file behind the DOS path of its command line, and the driver's lookup, over the
// environment Quorel gave it, gives that file or refuses, never another file that has taken
// its alias meanwhile.
#include "drivers/lib/dos_lookup.h"
#include "support/dos_fixture.h"

#include <cstdio>
#include <map>

namespace fs = std::filesystem;

namespace quorel::test {
namespace {

using PickedFileTest = DosFixture;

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
        write_file(c / "dsz", "#!/bin/sh\npwd > '" + record.string() + "'\nenv >> '" + record.string() + "'\n");
        fs::permissions(c / "dsz", fs::perms::owner_all);
        // A value in Quorel's own environment never reaches the driver as its file.
        Dos& dos = this->dos(c, {{"QUOREL_FILE", k.argument}, {"QUOREL_FILE_HOST", (up / "random-aa.bin").string()}});
        if (k.listed)
            list(dos, "C:\\UP\\*.*");
        k.meanwhile(up);
        ExecResult result = dos.exec("DSZ", {k.argument}, 0);
        ASSERT_EQ(result.outcome, ExecResult::Outcome::ran) << result.message;
        const std::vector<std::string> lines = read_lines(record);
        ASSERT_FALSE(lines.empty());
        std::map<std::string, std::string> environment;
        for (std::size_t i = 1; i < lines.size(); ++i)
            if (const auto equals = lines[i].find('='); equals != std::string::npos)
                environment[lines[i].substr(0, equals)] = lines[i].substr(equals + 1);
        std::string error;
        auto lookup = DosLookup::over(environment["QUOREL_DRIVES"], lines[0], environment, error);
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

} // namespace
} // namespace quorel::test
