// SPDX-License-Identifier: MIT
// The built-in copy attacked as another user of the machine would (one who can write into a
// directory of the drive) and with faults of the file system: it reads the file that was
// listed or nothing, never waits for ever, leaves no partial copy and replaces only files.
#include "support/dos_fixture.h"

#include "host/process/file_copy.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

namespace fs = std::filesystem;

namespace quorel::test {
namespace {

using Lines = std::vector<std::string>;
const std::string one_copied = "        1 file(s) copied";
const std::string none_copied = "        0 file(s) copied";

struct CopyAttack : DosFixture {
    fs::path outside = root / "outside"; // on no drive
    CopyAttack() {
        fs::create_directories(outside);
        write_file(outside / "secret.txt", "the secret");
        ::chmod((outside / "secret.txt").c_str(), 0600);
    }
    Lines output() const {
        Lines rows;
        for (const auto& row : console_rows(screen_rows)) {
            if (row.empty())
                break;
            rows.push_back(row);
        }
        return rows;
    }
    Lines files_in(const fs::path& dir) const {
        Lines names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Whether any file under `dir` holds the outside file's text.
    bool holds_secret(const fs::path& dir) const {
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file() && read_file(e.path()).find("the secret") != std::string::npos)
                return true;
        return false;
    }
    void run(std::string_view command) {
        machine.video = Video{};
        dos().run_command(command);
    }
    // Lists nothing, asks "Overwrite ..." and, while it waits, swaps C:\NEW.TXT for what
    // `swap` makes in its place: nothing of it is read.
    void swapped_in_place_stays_unread(const char* what, const std::function<void(const fs::path&)>& swap);
};

void CopyAttack::swapped_in_place_stays_unread(const char* what, const std::function<void(const fs::path&)>& swap) {
    fs::remove_all(c / "new.txt");
    write_file(c / "new.txt", "listed");
    write_file(d / "new.txt", "old");
    machine.keyboard.then([&] {
        fs::remove(c / "new.txt");
        swap(c / "new.txt");
    });
    machine.keyboard.type("y");
    run("copy \\NEW.TXT D:");
    EXPECT_EQ(output(), (Lines{"Overwrite D:NEW.TXT (Yes/No)?Y", "File not found - NEW.TXT", none_copied})) << what;
    EXPECT_EQ(read_file(d / "new.txt"), "old") << what;
    EXPECT_EQ(files_in(d), Lines{"new.txt"}) << what;
    EXPECT_FALSE(holds_secret(d)) << what;
}

// While "Overwrite ... (Yes/No)?" waits, the named source is swapped for something else.
TEST_F(CopyAttack, ASourceSwappedWhileTheQuestionWaitsIsNotRead) {
    const struct {
        const char* what;
        std::function<void(const fs::path&)> swap;
    } cases[] = {
        {"a link out of the drive", [&](const fs::path& p) { fs::create_symlink(outside / "secret.txt", p); }},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); }},
        {"another file", [](const fs::path& p) { write_file(p, "another file"); }},
    };
    for (const auto& k : cases)
        swapped_in_place_stays_unread(k.what, k.swap);
    // Mounted over the name (as root only): a device, and a file from outside the drive.
    if (::geteuid() != 0)
        return;
    const struct {
        const char* what;
        fs::path bound;
    } mounts[] = {{"/dev/zero bound over it", "/dev/zero"}, {"a file outside bound over it", outside / "secret.txt"}};
    for (const auto& m : mounts) {
        bool mounted = false;
        swapped_in_place_stays_unread(m.what, [&](const fs::path& p) {
            write_file(p, "");
            mounted = ::mount(m.bound.c_str(), p.c_str(), nullptr, MS_BIND, nullptr) == 0;
        });
        EXPECT_TRUE(mounted) << m.what;
        if (mounted)
            ::umount((c / "new.txt").c_str());
    }
}

// Between the listing and the command, the listed name is given to another file: the listing's
// file is the one meant, and it is no more.
TEST_F(CopyAttack, ACommandNamesTheFileTheListingShowed) {
    write_file(c / "new.txt", "listed");
    Dos& dos = this->dos();
    FindRecord record;
    ASSERT_EQ(dos.find_first("\\*.*", 0x27, record), dos_error::none);
    write_file(c / "other.txt", "another file");
    fs::rename(c / "other.txt", c / "new.txt");
    machine.video = Video{};
    dos.run_command("copy \\NEW.TXT D:");
    EXPECT_EQ(output(), (Lines{"File not found - \\NEW.TXT", none_copied}));
    EXPECT_EQ(files_in(d), Lines{});
    machine.video = Video{};
    dos.run_command("del \\NEW.TXT");
    EXPECT_EQ(output(), (Lines{"File not found"}));
    EXPECT_EQ(read_file(c / "new.txt"), "another file");
}

// A name held by something that is no file is never replaced, nor asked about.
TEST_F(CopyAttack, OnlyRegularFilesAreOverwritten) {
    write_file(c / "new.txt", "new");
    ASSERT_EQ(::mkfifo((d / "fifo.txt").c_str(), 0666), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = (d / "sock.txt").string();
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket_path.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fs::create_symlink(outside / "secret.txt", d / "link.txt");
    const bool device = ::mknod((d / "dev.txt").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    std::vector<std::string> names = {"FIFO.TXT", "SOCK.TXT", "LINK.TXT"};
    if (device)
        names.push_back("DEV.TXT");
    for (const std::string& name : names) {
        run("copy \\NEW.TXT D:" + name);
        EXPECT_EQ(output(), (Lines{"File creation error - D:" + name, none_copied})) << name;
    }
    ::close(sock);
    struct stat st;
    ASSERT_EQ(::lstat((d / "fifo.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::lstat((d / "sock.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    ASSERT_EQ(::lstat((d / "link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    if (device) {
        ASSERT_EQ(::lstat((d / "dev.txt").c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    EXPECT_EQ(read_file(outside / "secret.txt"), "the secret");
    Lines expected{"fifo.txt", "link.txt", "sock.txt"};
    if (device)
        expected.insert(expected.begin(), "dev.txt");
    EXPECT_EQ(files_in(d), expected);
}

// While "Overwrite ... (Yes/No)?" waits, the destination is swapped for a FIFO or a link out of
// the drive: what was asked about is gone, and what took its name stays as it is.
TEST_F(CopyAttack, ADestinationSwappedWhileTheQuestionWaitsIsNotReplaced) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> swap;
        bool fifo;
    } cases[] = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); }, true},
        {"a link out of the drive", [&](const fs::path& p) { fs::create_symlink(outside / "secret.txt", p); }, false},
    };
    write_file(c / "new.txt", "new");
    for (const auto& k : cases) {
        fs::remove(d / "new.txt");
        write_file(d / "new.txt", "old");
        machine.keyboard.then([&] {
            fs::remove(d / "new.txt");
            k.swap(d / "new.txt");
        });
        machine.keyboard.type("y");
        run("copy \\NEW.TXT D:");
        EXPECT_EQ(output(), (Lines{"Overwrite D:NEW.TXT (Yes/No)?Y", "File creation error - D:NEW.TXT",
                                   "The partial copy was removed", none_copied}))
            << k.what;
        struct stat st;
        ASSERT_EQ(::lstat((d / "new.txt").c_str(), &st), 0) << k.what;
        EXPECT_TRUE(k.fifo ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode)) << k.what;
        EXPECT_EQ(files_in(d), Lines{"new.txt"}) << k.what;
        EXPECT_EQ(read_file(outside / "secret.txt"), "the secret") << k.what;
    }
}

// A directory that is another file system's mount point is no directory of the drive: the
// copy is refused before anything is written, beside it or in it.
TEST_F(CopyAttack, AMountPointAsDestinationIsRefusedBeforeAnythingIsWritten) {
    fs::create_directories(d / "mnt");
    if (::geteuid() != 0 || ::mount("tmpfs", (d / "mnt").c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a file system here";
    write_file(c / "big.bin", std::string(256 * 1024, 'b'));
    run("copy \\BIG.BIN D:\\MNT");
    const Lines said = output();
    const Lines in_drive = files_in(d);
    const Lines in_mount = files_in(d / "mnt");
    ::umount((d / "mnt").c_str());
    EXPECT_EQ(said, (Lines{"File creation error - D:\\MNT", none_copied}));
    EXPECT_EQ(in_drive, Lines{"mnt"});
    EXPECT_EQ(in_mount, Lines{});
}

// Esc or Ctrl-C during a copy end the copy (not the program), and nothing of it is left.
TEST_F(CopyAttack, EscOrBreakEndsACopyAndRemovesIt) {
    // A sparse file of 1 GiB takes longer to copy than the keys take to be seen.
    const int fd = ::open((c / "big.bin").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 1ll << 30), 0);
    ::close(fd);
    volatile int outer = 0;
    machine.display.trap_break(&outer);
    for (bool by_break : {false, true}) {
        if (by_break)
            machine.keyboard.fire_break();
        else
            machine.keyboard.press(KeyEvent{27, 1});
        machine.keyboard.type("z"); // typed ahead: left for whatever asks next
        run("copy \\BIG.BIN D:");
        EXPECT_EQ(output(), (Lines{"Copy stopped - D:BIG.BIN", "The partial copy was removed", none_copied}))
            << by_break;
        EXPECT_EQ(files_in(d), Lines{}) << by_break;
        EXPECT_EQ(machine.keyboard.read_key().ascii, 'z') << by_break;
        EXPECT_EQ(machine.keyboard.break_latch, &outer) << "the trap outside the copy is put back";
        EXPECT_EQ(outer, 0) << "the break was the copy's";
    }
}

// A source that stops giving data is given up, and the time it is given is bounded.
TEST(CopyStream, ASourceThatGivesNoMoreIsGivenUpAndTheUserIsHeard) {
    int data[2], out[2];
    ASSERT_EQ(::pipe2(data, O_NONBLOCK), 0);
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::write(data[1], "some", 4), 4); // then nothing, the writer still there
    CopyWatch watch;
    watch.stall_ms = 300;
    const auto start = std::chrono::steady_clock::now();
    const CopyOutcome stalled = copy_stream(data[0], out[1], watch);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(stalled.end, CopyEnd::stalled);
    EXPECT_GE(took, std::chrono::milliseconds(300));
    EXPECT_LT(took, std::chrono::seconds(5));
    char got[8] = {};
    EXPECT_EQ(::read(out[0], got, sizeof got), 4);

    // A read that does not return at all (a pipe that blocks stands for a file system that
    // hangs) is given up as well.
    int blocking[2];
    ASSERT_EQ(::pipe(blocking), 0);
    const auto blocked_start = std::chrono::steady_clock::now();
    EXPECT_EQ(copy_stream(blocking[0], out[1], watch).end, CopyEnd::stalled);
    EXPECT_LT(std::chrono::steady_clock::now() - blocked_start, std::chrono::seconds(5));
    ::close(blocking[1]); // the reading given up ends with its read
    ::close(blocking[0]);

    int looks = 0;
    watch.stall_ms = 60'000;
    watch.stop_asked = [&] { return ++looks == 3; };
    EXPECT_EQ(copy_stream(data[0], out[1], watch).end, CopyEnd::stopped);
    EXPECT_EQ(looks, 3);
    for (int fd : {data[0], data[1], out[0], out[1]})
        ::close(fd);
}

// A copy under a hidden name (where no unnamed file can be made) ended by a signal: the signal
// path removes it.
TEST(CopyOutputTest, TheSignalPathRemovesAHiddenPartialCopy) {
    TempDir dir;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGTERM, [](int) {
            remove_partial_copy_now();
            ::_exit(0);
        });
        const int dir_fd = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY);
        CopyOutput output;
        int error = 0;
        if (output.open(dir_fd, error, true) < 0 || ::write(output.fd(), "part", 4) != 4)
            ::_exit(2);
        ::close(ready[0]);
        [[maybe_unused]] const ssize_t told = ::write(ready[1], "x", 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the child could not start its copy";
    ::close(ready[0]);
    Lines during;
    for (const auto& e : fs::directory_iterator(dir.path()))
        during.push_back(e.path().filename().string());
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(during[0].rfind(".quorel-copy-", 0), 0u) << during[0];
    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

} // namespace
} // namespace quorel::test
