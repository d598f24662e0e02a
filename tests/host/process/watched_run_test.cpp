// SPDX-License-Identifier: MIT
// A watched driver run: the driver reports through the progress descriptor QUOREL_PROGRESS
// names, its output and the tools' text are kept (made safe, bounded) instead of reaching the
// terminal, it reads nothing from the terminal, and the run can be ended before its time.
// Nothing of the run is left.
#include "contract/progress_record.h"
#include "support/driver_run_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <iterator>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace quorel::test {
namespace {

// Keeps what the driver reported; ends the run at its `end_at_tick`-th tick when set.
struct RecordingWatch : DriverWatch {
    void progress(std::string_view bytes) override {
        received += bytes;
        if (auto record = reader.feed(bytes)) records.push_back(*record);
    }
    bool tick() override {
        ++ticks;
        return end_at_tick > 0 && ticks >= end_at_tick;
    }
    std::string received;
    ProgressLineReader reader;
    std::vector<ProgressRecord> records;
    int ticks = 0;
    int end_at_tick = 0;
};

struct WatchedRun : DriverRunFixture {
    void driver(const std::string& body) {
        write_file(c / "dsz", "#!/bin/bash\n" + body);
        fs::permissions(c / "dsz", fs::perms::owner_all);
    }
    ExecResult run(RecordingWatch& watch, std::map<std::string, std::string> environment = {}) {
        environment.emplace("TMPDIR", tmp.string());
        environment.emplace("LANG", "C.UTF-8");
        Deadline deadline(20);
        return dos({}, environment).exec_watched("DSZ", {}, watch);
    }
};

TEST_F(WatchedRun, RecordsComeThroughTheDescriptorTheEnvironmentNames) {
    ProgressRecord first;
    first.phase = TransferPhase::receiving;
    first.file = "A.ZIP";
    first.file_size = 1000;
    first.position = 200;
    ProgressRecord last = first;
    last.phase = TransferPhase::done;
    last.position = 1000;
    const std::string lines = encode_progress(first) + encode_progress(last);
    driver("printf '%s' '" + lines + "' >&\"$QUOREL_PROGRESS\"\nsleep 0.2\n");
    RecordingWatch watch;
    const ExecResult result = run(watch);
    ASSERT_TRUE(result.ran()) << result.message;
    EXPECT_EQ(watch.received, lines);
    ASSERT_FALSE(watch.records.empty());
    EXPECT_EQ(watch.records.back(), last);
    EXPECT_GT(watch.ticks, 0) << "the program was given the clock while the driver ran";
    EXPECT_EQ(machine.display.released, 0) << "the program keeps the terminal";
    EXPECT_EQ(machine.display.drivers_watched, 1);
    EXPECT_FALSE(machine.keyboard.driver_running) << "the program is told the driver has ended";
}

// The driver gets its input from nowhere, its descriptors are 0, 1, 2 and the progress pipe's
// end alone (nothing else of Quorel's leaks), and its output is kept, not shown.
TEST_F(WatchedRun, TheDriverHasNoTerminalAndNoOtherDescriptor) {
    driver("readlink /proc/self/fd/0 > '" + seen.string() + "'\n"
           // ls's own descriptor for the listing (a link into /proc) is left out.
           "ls -l /proc/self/fd | awk '/->/ && $NF !~ /^\\/proc\\// {print $(NF-2)}' | tr '\\n' ' ' >> '" +
           seen.string() + "'\n"
           "echo >> '" + seen.string() + "'\n"
           "echo \"P=$QUOREL_PROGRESS\" >> '" + seen.string() + "'\n"
           "echo 'lrzsz says hello'\necho 'and on error' >&2\n");
    RecordingWatch watch;
    const ExecResult result = run(watch);
    ASSERT_TRUE(result.ran()) << result.message;
    const std::vector<std::string> lines = read_lines(seen);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "/dev/null");
    const std::string progress_fd = lines[2].substr(2);
    std::istringstream listed(lines[1]);
    std::vector<std::string> fds{std::istream_iterator<std::string>(listed), {}};
    std::set<std::string> expected{"0", "1", "2", progress_fd};
    // Whatever the test itself was started with and hands on to any child is not Quorel's.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        const int flags = ::fcntl(fd, F_GETFD);
        if (fd > 2 && flags >= 0 && !(flags & FD_CLOEXEC)) expected.insert(std::to_string(fd));
    }
    EXPECT_EQ(std::set<std::string>(fds.begin(), fds.end()), expected);
    EXPECT_EQ(result.tool_text, "lrzsz says hello\nand on error\n");
    EXPECT_TRUE(console_rows(25) == std::vector<std::string>(25)) << "nothing of the driver reached the screen";
}

// The messages file: private to the user, made safe when read back, its newest part kept,
// a counter's rewritten line as its last state; and gone after the run.
TEST_F(WatchedRun, TheToolsTextIsKeptSafeBoundedAndPrivate) {
    driver("stat -c %a \"$QUOREL_MESSAGES\" > '" + (root / "mode").string() + "'\n"
           "echo \"$QUOREL_MESSAGES\" > '" + seen.string() + "'\n"
           "for i in $(seq 1 3000); do echo \"old line $i of padding padding padding\"; done >> \"$QUOREL_MESSAGES\"\n"
           "printf 'Bytes 10\\rBytes 20\\rBytes 30\\r\\n' >> \"$QUOREL_MESSAGES\"\n"
           "printf 'name \\033[2J\\033]0;owned\\007 end\\n' >> \"$QUOREL_MESSAGES\"\n");
    RecordingWatch watch;
    const ExecResult result = run(watch);
    ASSERT_TRUE(result.ran()) << result.message;
    EXPECT_EQ(read_file(root / "mode"), "600\n");
    EXPECT_FALSE(fs::exists(read_lines(seen).at(0))) << "the messages file is removed after the run";
    EXPECT_TRUE(left_in_tmp().empty());
    EXPECT_LE(result.tool_text.size(), most_tool_text_bytes);
    EXPECT_TRUE(result.tool_text.starts_with("old line ")) << "the kept text starts on a whole line";
    EXPECT_FALSE(result.tool_text.starts_with("old line 1 ")) << "only the newest part is kept";
    EXPECT_TRUE(result.tool_text.ends_with("Bytes 30\nname ?[2J?]0;owned? end\n"));
    for (char ch : result.tool_text)
        EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20) << static_cast<int>(ch);
}

// "End the transfer?" Yes: the whole group goes within a second, even a tool that does not
// leave on SIGTERM; the driver's own status says it was ended.
TEST_F(WatchedRun, EndingTheRunEndsTheWholeGroupWithinASecond) {
    driver("echo $$ > '" + seen.string() + "'\n"
           "( trap '' TERM; echo $BASHPID >> '" + seen.string() + "'; while :; do sleep 0.05; done ) &\n"
           "sleep 30\n");
    RecordingWatch watch;
    watch.end_at_tick = 4;
    const auto start = std::chrono::steady_clock::now();
    const ExecResult result = run(watch);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(result.ran()) << result.message;
    EXPECT_EQ(result.status, 128 + SIGTERM);
    EXPECT_LT(took, std::chrono::milliseconds(1500)) << "four ticks and the end";
    for (const std::string& pid : read_lines(seen))
        EXPECT_NE(::kill(std::stoi(pid), 0), 0) << "process " << pid << " of the run is left";
    EXPECT_TRUE(left_in_tmp().empty());
}

// A driver that floods the pipe never blocks on it (its writes find it full and fail), and
// the run still ends when the driver does. The program stops reading at its first tick until
// the driver has written everything: a driver that waited on the pipe would never get there.
TEST_F(WatchedRun, AFloodOfRecordsNeverHoldsTheDriver) {
    const fs::path written = root / "written";
    driver("python3 -c '\nimport os,errno\nfd=int(os.environ[\"QUOREL_PROGRESS\"])\ndropped=0\n"
           "for i in range(20000):\n  try: os.write(fd, b\"Q phase=sending at=%d\\n\" % i)\n"
           "  except BlockingIOError: dropped+=1\nprint(\"dropped\", dropped>0)\n'\n"
           "echo > '" + written.string() + "'\n");
    struct StallingWatch : RecordingWatch {
        fs::path until;
        bool stalled = false, came = false;
        bool tick() override {
            if (!stalled) {
                stalled = true;
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (!(came = fs::exists(until)) && std::chrono::steady_clock::now() < deadline)
                    ::usleep(10'000);
            }
            return RecordingWatch::tick();
        }
    } watch;
    watch.until = written;
    const ExecResult result = run(watch);
    ASSERT_TRUE(result.ran()) << result.message;
    EXPECT_TRUE(watch.came) << "the driver waited on the full pipe";
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.tool_text, "dropped True\n") << "records that found the pipe full were dropped";
    EXPECT_FALSE(watch.received.empty());
}

// A driver that never stops writing its progress still leaves the program its ticks: the keys
// are read and the run can be ended. A tool left behind that floods on after the driver has
// ended does not hold the end of the run either.
TEST_F(WatchedRun, ANeverEndingFloodStillLeavesTheProgramItsTicks) {
    const std::string flood = "python3 -c '\nimport os\nfd=int(os.environ[\"QUOREL_PROGRESS\"])\n"
                              "chunk=b\"Q phase=sending at=1\\n\" * 3000\nwhile True:\n  try: os.write(fd, chunk)\n"
                              "  except BlockingIOError: pass\n'";
    struct Case {
        const char* name;
        std::string body;
        int end_at_tick;
        int status;
    } cases[] = {
        {"the driver floods until the user ends it", "exec " + flood + "\n", 3, 128 + SIGTERM},
        {"a tool left behind floods", flood + " &\nsleep 0.3\nexit 0\n", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        driver(c.body);
        RecordingWatch watch;
        watch.end_at_tick = c.end_at_tick;
        const ExecResult result = run(watch);
        ASSERT_TRUE(result.ran()) << result.message;
        EXPECT_EQ(result.status, c.status);
        if (c.end_at_tick > 0) {
            EXPECT_EQ(watch.ticks, c.end_at_tick);
        }
        EXPECT_FALSE(watch.received.empty());
    }
}

} // namespace
} // namespace quorel::test
