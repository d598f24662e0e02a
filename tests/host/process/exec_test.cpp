// SPDX-License-Identifier: MIT
// Child programs: the run rule, the argument vector, working directory and environment, the
// driver log, the command tail limit and the terminal hand-over.
#include "host/process/run_rule.h"
#include "support/dos_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quorel::test {
namespace {

using Exec = DosFixture;
using Outcome = ExecResult::Outcome;

// Writes a /bin/sh script and sets its mode outright. With `executable` false the owner keeps read
// and write only, so the file exists under a name the run rule looks for but cannot be started.
void write_program(const fs::path& file, const std::string& body, bool executable = true) {
    write_file(file, "#!/bin/sh\n" + body);
    fs::permissions(file, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
}

// Each row lays out a directory of its own and runs one name in it. The rows fix the order .com,
// .exe, bare name, whatever the case of the file names. A name given with its extension is taken
// as it stands, so CMODEM.EXE never reaches cmodem.exe.com. A candidate without the execute bit is
// passed over when a later one can run, and is named in the refusal when none can.
TEST_F(Exec, RunRuleFindsComThenExeThenTheBareName) {
    struct Case {
        std::vector<std::pair<std::string, bool>> files; // name, executable
        const char* name;
        Outcome outcome;
        const char* program; // file name run, or named in the refusal
        const char* message;
    } cases[] = {
        {{{"dsz.com", true}, {"dsz.exe", true}, {"dsz", true}}, "DSZ", Outcome::ran, "dsz.com", ""},
        {{{"DSZ.EXE", true}, {"dsz", true}}, "DSZ", Outcome::ran, "DSZ.EXE", ""},
        {{{"Dsz", true}}, "DSZ", Outcome::ran, "Dsz", ""},
        {{{"cmodem.exe", true}, {"cmodem.exe.com", true}}, "CMODEM.EXE", Outcome::ran, "cmodem.exe", ""},
        {{}, "DSZ", Outcome::not_found, "", "DSZ: no such program in C:\\WORK"},
        {{{"dsz.txt", true}}, "DSZ", Outcome::not_found, "", "DSZ: no such program in C:\\WORK"},
        {{{"dsz.com", false}}, "DSZ", Outcome::not_executable, "dsz.com", "DSZ.COM is not executable"},
        {{{"dsz.com", false}, {"dsz.exe", true}}, "DSZ", Outcome::ran, "dsz.exe", ""},
    };
    for (const auto& k : cases) {
        fs::path work = c / "work";
        // Files of the row before must go: the dsz.com of the first row would otherwise win in the
        // second, which expects DSZ.EXE.
        fs::remove_all(work);
        fs::create_directories(work);
        for (const auto& [file, executable] : k.files)
            write_program(work / file, "exit 7\n", executable);
        write_program(c / "dsz", "exit 9\n"); // outside the current directory: never run
        Dos& dos = this->dos(work);
        ExecResult result = dos.exec(k.name, {});
        EXPECT_EQ(result.outcome, k.outcome) << k.name << " " << result.message;
        EXPECT_EQ(result.message, k.message);
        // An empty name marks the rows where nothing was found; the program path is then left
        // unchecked.
        if (*k.program) {
            EXPECT_EQ(result.program, (work / k.program).string());
        }
        // The scripts in the work directory end with 7 and the one in its parent with 9, so the
        // status tells which of them ran.
        if (k.outcome == Outcome::ran) {
            EXPECT_EQ(result.status, 7);
        }
    }
}

// The directory's own files are tried first, and a file there that matches but cannot run ends the
// search with a refusal. Only when the directory has no match is the same rule applied to the
// installed directory.
TEST_F(Exec, InstalledDriverRunsWhenTheDirectoryHasNone) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, bool>> own, installed; // name, executable
        bool installed_dir_given;
        Outcome outcome;
        const char* program; // "own/NAME" or "installed/NAME"; empty for a refusal
        const char* message;
    } cases[] = {
        {"none of its own", {}, {{"DSZ", true}, {"README.TXT", false}}, true, Outcome::ran, "installed/DSZ", ""},
        {"the rule in the installed directory", {}, {{"dsz", true}, {"Dsz.Exe", true}}, true, Outcome::ran, "installed/Dsz.Exe", ""},
        {"its own comes first", {{"dsz", true}}, {{"DSZ.COM", true}}, true, Outcome::ran, "own/dsz", ""},
        {"its own, not runnable, is not passed over", {{"DSZ.COM", false}}, {{"DSZ", true}}, true,
         Outcome::not_executable, "own/DSZ.COM", "DSZ.COM is not executable"},
        {"an installed one that cannot run", {}, {{"DSZ", false}}, true, Outcome::not_found, "",
         "DSZ: no such program in C:\\WORK, nor in INSTALLED"},
        {"no installed directory", {}, {{"DSZ", true}}, false, Outcome::not_found, "", "DSZ: no such program in C:\\WORK"},
    };
    const fs::path installed = root / "installed";
    const fs::path record = root / "where";
    for (const auto& k : cases) {
        const fs::path work = c / "work";
        fs::remove_all(work);
        fs::remove_all(installed);
        // The record's presence is the proof that a script ran, so one left by an earlier row
        // would spoil the check for a refusal.
        fs::remove(record);
        fs::create_directories(work);
        fs::create_directories(installed);
        // Own and installed scripts share this body; it notes the directory it was started in, and
        // its status 5 shows that the script itself ran to its end.
        const std::string body = "pwd > '" + record.string() + "'\nexit 5\n";
        for (const auto& [file, executable] : k.own) write_program(work / file, body, executable);
        for (const auto& [file, executable] : k.installed) write_program(installed / file, body, executable);
        // Without an installed directory the variable is passed empty, not left out: left out, it
        // would mean the directory beside the program.
        Dos& dos = this->dos(work, {{"QUOREL_DRIVER_DIR", k.installed_dir_given ? installed.string() : ""}});
        ExecResult result = dos.exec("DSZ", {});
        EXPECT_EQ(result.outcome, k.outcome) << k.what << ": " << result.message;
        std::string message = k.message; // INSTALLED stands for the installed drivers' directory
        // The real path is known only at run time, so the row holds a placeholder; 9 is the length
        // of "INSTALLED".
        if (const auto at = message.find("INSTALLED"); at != std::string::npos) message.replace(at, 9, installed.string());
        EXPECT_EQ(result.message, message) << k.what;
        const std::string program = k.program;
        if (!program.empty()) {
            // The part before the slash picks the directory and the rest is the file name:
            // "installed/Dsz.Exe" becomes Dsz.Exe under the installed directory.
            const fs::path dir = program.rfind("own/", 0) == 0 ? work : installed;
            EXPECT_EQ(result.program, (dir / program.substr(program.find('/') + 1)).string()) << k.what;
        }
        if (k.outcome == Outcome::ran) {
            EXPECT_EQ(result.status, 5) << k.what;
            // An installed driver too is started in the current directory, not in the one it lies
            // in.
            EXPECT_EQ(read_lines(record), std::vector<std::string>{work.string()}) << k.what << ": runs in its own directory";
        } else {
            EXPECT_FALSE(fs::exists(record)) << k.what << ": nothing ran";
        }
    }
}

// The program's file name is dropped, the second path joined on and the dots resolved: /opt/q/bin
// with ../libexec/quorel gives /opt/q/libexec/quorel. A trailing slash is dropped, ".." at the
// root stays at the root, and an absolute second path stands alone. An empty or relative program
// path gives no directory for a relative second path.
TEST(InstalledDrivers, AreFoundFromWhereTheProgramLies) {
    struct Case {
        const char* executable;
        const char* from_program;
        const char* directory;
    } cases[] = {
        {"/opt/q/bin/quorel", "../libexec/quorel", "/opt/q/libexec/quorel"},
        {"/usr/bin/quorel", "../lib/x86_64-linux-gnu/quorel", "/usr/lib/x86_64-linux-gnu/quorel"},
        {"/moved/tree/bin/quorel", "../libexec/quorel/", "/moved/tree/libexec/quorel"},
        {"/quorel", "..", "/"},
        {"/opt/q/bin/quorel", "/usr/libexec/quorel", "/usr/libexec/quorel"},
        {"", "../libexec/quorel", ""},
        {"quorel", "../libexec/quorel", ""},
    };
    for (const auto& k : cases)
        EXPECT_EQ(directory_from_program(k.executable, k.from_program), k.directory) << k.executable << " " << k.from_program;
}

TEST(InstalledDrivers, TheirOwnVariableComesFirstAndMayNameNone) {
    EXPECT_EQ(installed_driver_directory({{"QUOREL_DRIVER_DIR", "/elsewhere"}}), "/elsewhere");
    // Set but empty is a choice of its own, no installed drivers, and does not fall back as the
    // missing variable does.
    EXPECT_EQ(installed_driver_directory({{"QUOREL_DRIVER_DIR", ""}}), "");
    EXPECT_FALSE(installed_driver_directory({}).empty()) << "without the variable, the directory beside the program";
}

TEST_F(Exec, DirectoryNamedLikeTheProgramIsNoProgram) {
    // Directories normally carry execute bits as well, so a test of the permissions alone would
    // take this one for a program.
    fs::create_directories(c / "dsz.com");
    EXPECT_EQ(this->dos().exec("DSZ", {}).outcome, Outcome::not_found);
}

TEST_F(Exec, FileTheSystemCannotRunIsReported) {
    write_file(c / "dsz.com", "MZ\x90\x00 not a Linux program");
    // With the execute bit set the run rule accepts the file, and the refusal has to come from the
    // attempt to start it. Without the bit the message would be "DSZ.COM is not executable".
    fs::permissions(c / "dsz.com", fs::perms::owner_all);
    ExecResult result = this->dos().exec("DSZ", {});
    EXPECT_EQ(result.outcome, Outcome::not_executable);
    EXPECT_EQ(result.message, "DSZ.COM is not a program the system can run");
}

// The script prints argument zero and each argument in brackets, so blanks inside an argument and
// the empty last one stay visible, then its directory and environment.
TEST_F(Exec, ChildGetsItsArgumentsDirectoryAndEnvironment) {
    fs::create_directories(c / "work" / "Long Name");
    fs::path record = root / "record";
    write_program(c / "work" / "Long Name" / "probe",
                  "{ for a in \"$0\" \"$@\"; do printf '[%s]\\n' \"$a\"; done; pwd; echo \"$QUOREL_DRIVES\";"
                  " echo \"$QUOREL_COM1|$QUOREL_COM1_CARRIER|$HOME\"; } > '" + record.string() + "'\n exit 3\n");
    Dos& dos = this->dos(c / "work" / "Long Name",
                         {{"QUOREL_COM1", "/dev/pts/7"}, {"QUOREL_COM1_CARRIER", "on"}, {"HOME", "/home/x"}});
    // These arguments hold characters a shell would act on. Had one read them, $HOME would arrive
    // as /home/x and a;b|c would be split.
    ExecResult result = dos.exec("PROBE", {"-m", "two words", "$HOME", "*.*", "a;b|c", ""});
    ASSERT_EQ(result.outcome, Outcome::ran) << result.message;
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(read_lines(record),
              (std::vector<std::string>{"[" + (c / "work" / "Long Name" / "probe").string() + "]", "[-m]",
                                        "[two words]", "[$HOME]", "[*.*]", "[a;b|c]", "[]",
                                        (c / "work" / "Long Name").string(),
                                        "C=" + c.string() + ";D=" + d.string(), "/dev/pts/7|on|/home/x"}));
    EXPECT_EQ(machine.display.released, 1);
    EXPECT_EQ(machine.display.reclaimed, 1);
}

TEST_F(Exec, StatusOfAChildEndedBySignal) {
    write_program(c / "dsz", "kill -9 $$\n");
    ExecResult result = this->dos().exec("DSZ", {});
    ASSERT_EQ(result.outcome, Outcome::ran);
    // A signal still counts as a run; the status is 128 plus the signal's number, here 137.
    EXPECT_EQ(result.status, 128 + 9);
}

TEST_F(Exec, CommandTailOfMoreThan125CharactersIsNotRun) {
    fs::path record = root / "ran";
    write_program(c / "dsz", "touch '" + record.string() + "'\n");
    Dos& dos = this->dos();
    // The tail is one blank and the arguments joined by blanks.
    std::vector<std::string> fits = {std::string(60, 'a'), std::string(63, 'b')}; // 1 + 60 + 1 + 63 = 125
    EXPECT_EQ(dos.exec("DSZ", fits).outcome, Outcome::ran);
    EXPECT_TRUE(fs::exists(record));
    fs::remove(record);
    // One character more than above: 1 + 60 + 1 + 64 = 126, the shortest tail that is refused.
    std::vector<std::string> too_long = {std::string(60, 'a'), std::string(64, 'b')};
    ExecResult result = dos.exec("DSZ", too_long);
    EXPECT_EQ(result.outcome, Outcome::tail_too_long);
    EXPECT_EQ(result.message, "the command line is longer than 125 characters");
    EXPECT_FALSE(fs::exists(record));
    // The single release belongs to the first run, the one that fitted.
    EXPECT_EQ(machine.display.released, 1) << "the terminal is not handed over for a program not run";
}

TEST_F(Exec, DriverLogIsAPrivateFileReadAndRemoved) {
    fs::path record = root / "log-path";
    // The script records the log's path and its mode, then appends a result line as a driver
    // would. The test reads the path from the record, since the end of the name is not known
    // beforehand.
    write_program(c / "dsz", "echo \"$DSZLOG\" > '" + record.string() + "'\n"
                             "ls -l \"$DSZLOG\" | cut -c1-10 >> '" + record.string() + "'\n"
                             "echo 'Z 1024 19200 bps 1800 cps 0 errors 0 1024 FILE.ZIP -1' >> \"$DSZLOG\"\n");
    Dos& dos = this->dos({}, {{"TMPDIR", root.path().string()}});
    ExecResult result = dos.exec("DSZ", {"sz", "FILE.ZIP"});
    ASSERT_EQ(result.outcome, Outcome::ran);
    ASSERT_TRUE(result.transfer_log);
    EXPECT_EQ(*result.transfer_log, "Z 1024 19200 bps 1800 cps 0 errors 0 1024 FILE.ZIP -1\n");
    auto lines = read_lines(record);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind((root / "quorel-dszlog-").string(), 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "-rw-------");
    EXPECT_FALSE(fs::exists(lines[0])) << "the private log is removed";

    // A driver that writes nothing must give no log at all, not an empty string.
    write_program(c / "dsz", "exit 0\n");
    EXPECT_FALSE(dos.exec("DSZ", {}).transfer_log) << "an empty log gives none";
}

TEST_F(Exec, UsersOwnDriverLogIsKept) {
    fs::path log = root / "dsz.log";
    // This line stands in the file before the run: it must survive there, yet stay out of the text
    // returned for this run.
    write_file(log, "earlier line\n");
    write_program(c / "dsz", "echo \"new line $DSZLOG\" >> \"$DSZLOG\"\n");
    ExecResult result = this->dos({}, {{"DSZLOG", log.string()}}).exec("DSZ", {});
    ASSERT_TRUE(result.transfer_log);
    EXPECT_EQ(*result.transfer_log, "new line " + log.string() + "\n");
    EXPECT_EQ(read_file(log), "earlier line\nnew line " + log.string() + "\n");
}

TEST_F(Exec, ShellRunsWithItsOwnArgumentZeroInTheCurrentDirectory) {
    fs::create_directories(c / "work");
    fs::path record = root / "shell";
    fs::path commands = root / "commands";
    write_file(commands, "echo \"$0|$#|$(pwd)\" > '" + record.string() + "'\n");
    Dos& dos = this->dos(c / "work");
    // The shell is given no arguments, so its commands come through descriptor 0, which the child
    // inherits. The test's own input is put back before the result is asserted, as a failed ASSERT
    // leaves the function at once.
    int saved = ::dup(0);
    int in = ::open(commands.c_str(), O_RDONLY);
    ASSERT_GE(in, 0);
    ::dup2(in, 0);
    ::close(in);
    ExecResult result = dos.run_shell("sh", "quorel-shell");
    ::dup2(saved, 0);
    ::close(saved);
    ASSERT_EQ(result.outcome, Outcome::ran) << result.message;
    EXPECT_EQ(fs::path(result.program).filename(), "sh");
    EXPECT_TRUE(fs::path(result.program).is_absolute()) << "found along PATH";
    EXPECT_EQ(read_lines(record), (std::vector<std::string>{"quorel-shell|0|" + (c / "work").string()}));
    EXPECT_EQ(machine.display.released, 1);
    EXPECT_EQ(machine.display.reclaimed, 1);

    ExecResult missing = dos.run_shell("no-such-shell", "x");
    EXPECT_EQ(missing.outcome, Outcome::not_found);
    EXPECT_EQ(missing.message, "no-such-shell: no such program along PATH");
}

// A driver holds the serial line: it must not outlive the program, however the program ends.
TEST_F(Exec, ChildEndsWhenTheProgramIsKilled) {
    fs::path pid_file = root / "pid";
    // The process id is written under another name and then moved into place, so the test never
    // reads a half-written file. `exec` lets sleep take over the shell's process, which keeps the
    // recorded number valid.
    write_program(c / "dsz", "echo $$ > '" + pid_file.string() + ".new'; mv '" + pid_file.string() + ".new' '" +
                                 pid_file.string() + "'; exec sleep 60\n");
    // The forked copy plays the program and the driver is its child. The test is only the
    // grandparent and follows the driver through /proc instead of waiting for it.
    pid_t program = ::fork();
    if (program == 0) {
        this->dos().exec("DSZ", {});
        ::_exit(0);
    }
    ASSERT_GT(program, 0);
    for (int i = 0; i < 1000 && !fs::exists(pid_file); ++i)
        ::usleep(10'000);
    ASSERT_TRUE(fs::exists(pid_file)) << "the driver never started";
    pid_t driver = std::stoi(read_file(pid_file));
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    // The state letter follows the name in parentheses: "123 (sleep) S" gives S. A zombie counts
    // as ended, since it may linger until its new parent reaps it.
    auto running = [driver] {
        std::string stat = read_file("/proc/" + std::to_string(driver) + "/stat");
        auto state = stat.find(") ");
        return !stat.empty() && state != std::string::npos && stat[state + 2] != 'Z';
    };
    // The driver ends shortly after its parent, not at the same instant, so it is given about 10 s
    // (1000 times 10 ms).
    for (int i = 0; i < 1000 && running(); ++i)
        ::usleep(10'000);
    EXPECT_FALSE(running());
    // After a failure the sleeping driver is not left behind for the rest of its minute.
    if (running())
        ::kill(driver, SIGKILL);
}

} // namespace
} // namespace quorel::test
