// SPDX-License-Identifier: MIT
// What a driver reports back: its DSZLOG, however odd the file it names, and its note. Nothing
// of it can hang Quorel, flood it, or leave a file behind; what went wrong is said in words.
#include "support/driver_run_fixture.h"
#include "host/process/driver_reports.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace fs = std::filesystem;

namespace quorel::test {
namespace {

struct Reports : DriverRunFixture {
    void driver(const std::string& body) {
        write_file(c / "dsz", "#!/bin/sh\nprintf '%s\\n%s\\n' \"$DSZLOG\" \"$QUOREL_NOTE\" > '" + seen.string() +
                                  "'\n" + body);
        fs::permissions(c / "dsz", fs::perms::owner_all);
    }
    ExecResult run(std::map<std::string, std::string> environment = {}) {
        environment.emplace("TMPDIR", tmp.string());
        Deadline deadline(20);
        return dos({}, environment).exec("DSZ", {});
    }
};

const std::string line = "Z 1024 19200 bps 1800 cps 0 errors 0 1024 FILE.ZIP\n";
const std::string not_regular = "The DSZLOG you set is not a regular file; Quorel used a log of its own.";

// A DSZLOG that is no file a line can be added to is never handed on (a driver appending to a
// pipe nobody reads waits for ever): the run uses a log of its own, and says so.
TEST_F(Reports, AUsersLogThatIsNoRegularFileIsReplacedByAPrivateOne) {
    const fs::path fifo = root / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(root / "dir");
    ::symlink("/dev/zero", (root / "zero-link").c_str());
    for (const fs::path& odd : {fifo, fs::path("/dev/zero"), root / "dir", root / "zero-link"}) {
        SCOPED_TRACE(odd.string());
        // The environment as the driver got it, before a shell made one value of each name.
        driver("printf '" + line.substr(0, line.size() - 1) + "\\n' >> \"$DSZLOG\"\n"
               "tr '\\0' '\\n' < /proc/$$/environ | grep -E '^(DSZLOG|TMPDIR)=' | sort > '" +
               (root / "environ").string() + "'\n");
        const ExecResult result = run({{"DSZLOG", odd.string()}});
        ASSERT_TRUE(result.ran()) << result.message;
        const auto given = read_lines(seen);
        EXPECT_EQ(given.at(0).rfind((tmp / "quorel-dszlog-").string(), 0), 0u) << given.at(0);
        const auto environment = read_lines(root / "environ");
        ASSERT_EQ(environment.size(), 2u) << "the driver is given one DSZLOG and one TMPDIR, in place of the user's";
        EXPECT_EQ(environment[0], "DSZLOG=" + given.at(0));
        EXPECT_TRUE(environment[1].starts_with("TMPDIR=" + (tmp / "quorel-run.").string())) << environment[1];
        ASSERT_TRUE(result.transfer_log);
        EXPECT_EQ(*result.transfer_log, line);
        EXPECT_EQ(result.log_problem, not_regular);
        EXPECT_TRUE(left_in_tmp().empty());
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_empty(root / "dir"));
}

// The log the driver leaves may be anything by the time it is read: it is read only as a
// regular file, never waiting on it, and only so far.
TEST_F(Reports, ALogTurnedOddDuringTheRunIsNeverWaitedOnNorReadWithoutEnd) {
    struct Case {
        const char* name;
        std::string body; // the driver
        std::string problem;
    } cases[] = {
        {"a pipe", "rm \"$DSZLOG\"; mkfifo \"$DSZLOG\"\n",
         "The transfer log could not be read: it is not a regular file."},
        {"a link to /dev/zero", "rm \"$DSZLOG\"; ln -s /dev/zero \"$DSZLOG\"\n",
         "The transfer log could not be read: it is not a regular file."},
        {"a directory", "rm \"$DSZLOG\"; mkdir \"$DSZLOG\"\n",
         "The transfer log could not be read: it is not a regular file."},
        {"a link to itself", "rm \"$DSZLOG\"; ln -s \"$DSZLOG\" \"$DSZLOG\"\n",
         "The transfer log could not be read: too many levels of symbolic links."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        driver(k.body);
        const ExecResult result = run();
        ASSERT_TRUE(result.ran()) << result.message;
        EXPECT_FALSE(result.transfer_log);
        EXPECT_EQ(result.log_problem, k.problem);
        EXPECT_TRUE(left_in_tmp().empty());
    }
}

TEST_F(Reports, AHugeLogIsReadOnlyToItsFirstMebibyteInWholeLines) {
    // 3 MiB of result lines, one shell command.
    driver("yes '" + line.substr(0, line.size() - 1) + "' | head -c 3145728 >> \"$DSZLOG\"\n");
    const ExecResult result = run();
    ASSERT_TRUE(result.transfer_log);
    EXPECT_LE(result.transfer_log->size(), most_log_bytes);
    EXPECT_GT(result.transfer_log->size(), most_log_bytes - line.size());
    EXPECT_EQ(result.transfer_log->substr(result.transfer_log->size() - line.size()), line);
    EXPECT_EQ(result.log_problem, "The transfer log holds more than 1 MiB; only its first 1 MiB was read.");
}

TEST_F(Reports, AUsersHugeLogGivesOnlyThisRunsLines) {
    const fs::path log = root / "dsz.log";
    {
        std::FILE* f = std::fopen(log.c_str(), "w");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(::ftruncate(::fileno(f), 3 << 20), 0); // 3 MiB of an earlier life
        std::fclose(f);
    }
    driver("printf '" + line.substr(0, line.size() - 1) + "\\n' >> \"$DSZLOG\"\n");
    const ExecResult result = run({{"DSZLOG", log.string()}});
    ASSERT_TRUE(result.transfer_log);
    EXPECT_EQ(*result.transfer_log, line);
    EXPECT_EQ(result.log_problem, "");
    EXPECT_EQ(fs::file_size(log), (3u << 20) + line.size()) << "the user's log is kept";
}

// The log is read back only from the file handed over: one put in its place during the run
// (a received file renamed over it, a forged history) is never read, and a log that did not
// exist yet is made before the run, so that nothing else can take its name first.
TEST_F(Reports, OnlyTheFileHandedOverIsReadBack) {
    const fs::path log = root / "DSZLOG.TXT";
    const std::string forged = "Z 31337 9600 bps 9999 cps 0 errors 0 1024 PAYROLL1.XLS\n";
    const struct {
        const char* what;
        bool exists_before;
        std::string body;
        std::optional<std::string> read;
        std::string problem;
    } cases[] = {
        {"appended to", true, "printf '%s' '" + line + "' >> \"$DSZLOG\"\n", line, ""},
        {"made before the run", false, "[ -f \"$DSZLOG\" ] && printf '%s' '" + line + "' >> \"$DSZLOG\"\n", line, ""},
        {"replaced by another file", true,
         "printf '%s' '" + forged + forged + "' > \"$DSZLOG.new\"; mv \"$DSZLOG.new\" \"$DSZLOG\"\n", std::nullopt,
         "The transfer log was replaced during the transfer; its lines were not read."},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        fs::remove(log);
        if (k.exists_before) write_file(log, "R 1 2 bps 3 cps 0 errors 0 1024 C:\\OLD.TXT\n");
        driver(k.body);
        const ExecResult result = run({{"DSZLOG", log.string()}});
        ASSERT_TRUE(result.ran()) << result.message;
        EXPECT_EQ(result.transfer_log, k.read);
        EXPECT_EQ(result.log_problem, k.problem);
    }
}

TEST_F(Reports, NoPrivateLogCanBeMadeTheDriverStillRunsAndTheScreenSaysWhy) {
    driver("printf '%s' \"${DSZLOG-unset}\" > '" + (root / "log-given").string() + "'\n");
    const ExecResult result = dos({}, {{"TMPDIR", (root / "nowhere").string()}}).exec("DSZ", {});
    ASSERT_TRUE(result.ran());
    EXPECT_EQ(read_file(root / "log-given"), "unset");
    EXPECT_EQ(result.log_problem,
              "Quorel could not make a transfer log in " + (root / "nowhere").string() + ": no such file or directory.");
}

// The note: a private file for the run, its last non-empty line made harmless, then removed.
TEST_F(Reports, TheDriversNoteIsItsLastLineMadeHarmless) {
    const fs::path users = root / "users-note";
    write_file(users, "mine\n");
    struct Case {
        const char* name;
        std::string body;
        std::string note;
    } cases[] = {
        {"none", "true\n", ""},
        {"last non-empty line", "printf 'first\\n  cannot open /dev/ttyS7  \\r\\n\\n \\n' > \"$QUOREL_NOTE\"\n",
         "cannot open /dev/ttyS7"},
        {"escapes and controls", "printf 'x\\033]52;c;AAAA\\007\\033[2J\\tdone\\177\\n' > \"$QUOREL_NOTE\"\n",
         "x?]52;c;AAAA??[2J?done?"},
        {"only the end of a long note", "yes 'early line' | head -n 9000 > \"$QUOREL_NOTE\"; echo last >> \"$QUOREL_NOTE\"\n",
         "last"},
        {"a line longer than the read", "head -c 10000 /dev/zero | tr '\\0' A > \"$QUOREL_NOTE\"\n",
         std::string(most_note_bytes, 'A')},
        {"a pipe instead", "rm \"$QUOREL_NOTE\"; mkfifo \"$QUOREL_NOTE\"\n", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        driver(k.body);
        const ExecResult result = run({{"QUOREL_NOTE", users.string()}});
        ASSERT_TRUE(result.ran()) << result.message;
        EXPECT_EQ(result.driver_note, k.note);
        const std::string note_path = read_lines(seen).at(1);
        EXPECT_EQ(note_path.rfind((tmp / "quorel-note-").string(), 0), 0u) << "never the inherited QUOREL_NOTE";
        EXPECT_TRUE(left_in_tmp().empty());
    }
    EXPECT_EQ(read_file(users), "mine\n");
}

TEST_F(Reports, TheNoteIsPrivateToTheUser) {
    driver("stat -c %a \"$QUOREL_NOTE\" > '" + (root / "mode").string() + "'\n");
    run();
    EXPECT_EQ(read_file(root / "mode"), "600\n");
}

} // namespace
} // namespace quorel::test
