// SPDX-License-Identifier: MIT
// The line's locks over a real pseudo-terminal: the lock file and flock Quorel holds for its
// run, the locks of others it respects, and the one line that says why a port was not used.
#include "host/serial/line_lock.h"
#include "host/serial/serial_ports.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quorel {
namespace {

// Creates serial ports over a fresh pseudo-terminal and checks what results: the lock file in a
// private directory, the flock on the device, and the text that tells why a port was refused. The
// fixture opens the terminal and makes the directory, and environment() hands both to
// make_serial_ports. Forked children play the other programs, so their locks belong to real,
// separate processes. Checks on what is left behind come after the ports are destroyed, hence the
// inner blocks. The parsing of a lock file's content and the choice of its name are tested without
// a terminal.
constexpr const char* no_device = "/nonexistent/quorel-no-such-device";

// Pads the id with blanks on the left: 12088 becomes five blanks, the five digits and a newline.
// The longest text an int can give takes 13 bytes with newline and terminator, so it fits.
std::string ten_digit_pid(int pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", pid);
    return text;
}

// A file that cannot be opened reads as an empty string, so comparing with an expected id also
// catches a missing file.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A process that stays until killed, named `name` (what another program would be called).
class OtherProcess {
public:
    // With `flock_device`, the process holds an flock on it before it reports ready.
    explicit OtherProcess(const char* name, const std::string& flock_device = "") {
        // The pipe makes the constructor wait for the child. Without it a test could create its
        // ports before the child has its name and its flock.
        int ready[2];
        if (::pipe(ready) != 0) std::abort();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::prctl(PR_SET_NAME, name);
            if (!flock_device.empty()) {
                // The descriptor is left open because closing it would drop the flock; the lock
                // ends when the process is killed. O_NONBLOCK keeps the open from waiting for a
                // carrier.
                const int fd = ::open(flock_device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
                if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) _exit(1);
            }
            [[maybe_unused]] ssize_t w = ::write(ready[1], "r", 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        [[maybe_unused]] ssize_t r = ::read(ready[0], &byte, 1);
        ::close(ready[0]);
    }
    // Waiting after the kill matters: an unreaped child would stay a zombie and its id would still
    // exist.
    ~OtherProcess() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    int pid() const { return pid_; }

private:
    int pid_ = -1;
};

// A process id that no process has: one that has ended and been reaped.
int dead_pid() {
    const int pid = ::fork();
    if (pid == 0) _exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// Gives each test its own terminal pair and lock directory. The directory carries the process id,
// so test processes running side by side do not share it.
class LineLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[256] = {};
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        device = name;
        dir = fs::temp_directory_path() / ("quorel-locks-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // For a device such as /dev/pts/5 this is LCK..5.
        lock_file = dir / ("LCK.." + fs::path(device).filename().string());
    }
    void TearDown() override {
        ::close(master);
        ::close(slave);
        fs::remove_all(dir);
    }
    // An empty com1 stands for the fixture's device, so an empty QUOREL_COM1 cannot be tested
    // through this helper. An empty com2 is passed on as it is.
    std::map<std::string, std::string> environment(std::string com1 = "", std::string com2 = no_device) {
        return {{"QUOREL_COM1", com1.empty() ? device : com1}, {"QUOREL_COM2", com2}, {"QUOREL_LOCK_DIR", dir.string()}};
    }
    // The temporary stream replaces the old content and is closed at the end of the statement, so
    // the file is complete before the next step reads it.
    void write_lock(const std::string& content) { std::ofstream(lock_file, std::ios::binary) << content; }
    // Whether another open of the device could take an flock on it now.
    bool flock_free() {
        const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        // An flock belongs to the open file, not to the process, so this second open conflicts
        // even with a lock held inside this same process. Closing the descriptor gives back a lock
        // taken here.
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        return free;
    }

    int master = -1, slave = -1;
    std::string device;
    fs::path dir, lock_file;
};

TEST_F(LineLockTest, HeldForTheRunAndGoneAfterIt) {
    {
        auto ports = make_serial_ports(environment());
        ASSERT_NE(ports->bios_word(0), 0);
        EXPECT_EQ(read_file(lock_file), ten_digit_pid(::getpid())) << "the standard ten characters and a newline";
        EXPECT_FALSE(flock_free());
        EXPECT_EQ(fs::status(lock_file).permissions() & fs::perms::others_write, fs::perms::none);
    }
    EXPECT_FALSE(fs::exists(lock_file));
    EXPECT_TRUE(flock_free());
    // Listing the whole directory also catches a leftover under a name other than the lock file's.
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir), {}), std::vector<fs::path>{}) << "nothing left behind";
}

TEST_F(LineLockTest, LockFileFoundBeforeTheRun) {
    OtherProcess other("minicom");
    int binary = other.pid();
    // The raw bytes of the int in the machine's own order, which is the binary form of a lock
    // file.
    const std::string binary_pid(reinterpret_cast<const char*>(&binary), sizeof binary);
    const std::string in_use = "quorel: " + device + " (COM1) is in use by process " + std::to_string(other.pid()) + " (minicom)";
    struct Case {
        const char* what;
        std::string content;
        bool usable;
        std::string after;   // the lock file while Quorel runs
        std::string message; // why no carrier, when refused
    } cases[] = {
        {"stale: its process is gone", ten_digit_pid(dead_pid()), true, ten_digit_pid(::getpid()), ""},
        {"no process id in it", "garbage\n", true, ten_digit_pid(::getpid()), ""},
        {"held by the caller (an ancestor)", ten_digit_pid(::getppid()), true, ten_digit_pid(::getppid()), ""},
        {"held by another program", ten_digit_pid(other.pid()), false, ten_digit_pid(other.pid()), in_use},
        {"held by another program, binary", binary_pid, false, binary_pid, in_use},
    };
    for (const Case& c : cases) {
        write_lock(c.content);
        {
            auto ports = make_serial_ports(environment());
            EXPECT_EQ(ports->bios_word(0) != 0, c.usable) << c.what;
            EXPECT_EQ(read_file(lock_file), c.after) << c.what;
            EXPECT_EQ(ports->why_no_carrier(), c.message) << c.what;
        }
        // The expected content tells whose file it is. With this process's id in it, Quorel wrote
        // it and must remove it. The parent's lock lets the port be used but, like the other
        // program's, must stay byte for byte.
        if (c.after == ten_digit_pid(::getpid())) {
            EXPECT_FALSE(fs::exists(lock_file)) << c.what << ": Quorel's own lock goes";
        } else {
            EXPECT_EQ(read_file(lock_file), c.content) << c.what << ": another's lock stays";
        }
        fs::remove(lock_file);
    }
}

// A binary id of a real process always has a byte that is no digit, blank or newline (its high
// byte is below a blank), but its low bytes may be digits or blanks: 12088 is "8/\0\0".
TEST(LockFilePid, TextAndBinaryForms) {
    auto binary = [](int pid) { return std::string(reinterpret_cast<const char*>(&pid), sizeof pid); };
    // A pid of 0 means that no usable id was found: no digits, a blank between digits, or a binary
    // value of zero or below. The binary rows are written for a little-endian machine, where
    // 0x3131 begins with the two characters "11" and must not be read as eleven.
    const struct {
        std::string bytes;
        int pid;
    } cases[] = {
        {ten_digit_pid(12088), 12088},
        {"12088", 12088},
        {"  42\n", 42},
        {binary(12088), 12088},          // first byte '8'
        {binary(0x2f20), 0x2f20},        // first byte a blank
        {binary(0x0a31), 0x0a31},        // "1\n\0\0"
        {binary(0x3131), 0x3131},        // "11\0\0"
        {binary(4194304), 4194304},
        {binary(-5), 0},
        {binary(0), 0},
        {"garbage\n", 0},
        {"", 0},
        {"\n", 0},
        {"12 34\n", 0},
    };
    // The length is passed along because the binary forms contain zero bytes, where a C string
    // would end.
    for (const auto& c : cases)
        EXPECT_EQ(host::parse_lock_pid(c.bytes.data(), static_cast<long>(c.bytes.size())), c.pid)
            << "bytes of length " << c.bytes.size() << " for " << c.pid;
}

TEST_F(LineLockTest, FlockOfAnotherProgramMeansInUse) {
    // This child holds only an flock and writes no lock file, so the process named in the message
    // has to be found without one.
    OtherProcess other("picocom", device);
    auto ports = make_serial_ports(environment());
    EXPECT_EQ(ports->bios_word(0), 0);
    EXPECT_EQ(ports->why_no_carrier(),
              "quorel: " + device + " (COM1) is in use by process " + std::to_string(other.pid()) + " (picocom)");
    EXPECT_FALSE(fs::exists(lock_file)) << "no lock file is made for a line in use";
}

TEST_F(LineLockTest, SecondPortIsUsedWhenTheFirstIsInUse) {
    char name2[256] = {};
    // The fixture closes only its own pair, so this second one is closed at the end of the test.
    int master2 = -1, slave2 = -1;
    ASSERT_EQ(openpty(&master2, &slave2, name2, nullptr, nullptr), 0);
    OtherProcess other("cu", device);
    {
        auto ports = make_serial_ports(environment(device, name2));
        EXPECT_EQ(ports->bios_word(0), 0);
        EXPECT_NE(ports->bios_word(2), 0);
        EXPECT_TRUE(fs::exists(dir / ("LCK.." + fs::path(name2).filename().string())));
    }
    ::close(master2);
    ::close(slave2);
}

TEST_F(LineLockTest, SignalPathRemovesOnlyItsOwnLockFile) {
    auto ports = make_serial_ports(environment());
    ASSERT_TRUE(fs::exists(lock_file));
    // Called while the ports still exist, as a signal would interrupt a run: the file must go
    // without waiting for their destructor.
    host::release_line_locks_now();
    EXPECT_FALSE(fs::exists(lock_file));

    // A lock file that another program has put in its place by then is not Quorel's to remove.
    auto again = make_serial_ports(environment());
    // The path stays the same and only the id in the file changes, so ownership has to be judged
    // by content.
    write_lock(ten_digit_pid(::getppid()));
    host::release_line_locks_now();
    // Destroying the ports is the second way to remove a lock file, and it has to spare the other
    // program's file too.
    again.reset();
    EXPECT_EQ(read_file(lock_file), ten_digit_pid(::getppid()));
}

TEST_F(LineLockTest, WhyThereIsNoLine) {
    struct Case {
        const char* what;
        std::string com1, com2;
        std::string message;
    } cases[] = {
        {"no device at all", no_device, "",
         std::string("quorel: no serial device for COM1 or COM2: tried ") + no_device +
             " (No such file or directory) and QUOREL_COM2 is empty; set QUOREL_COM1 or QUOREL_COM2 to the device of the "
             "line"},
        {"not a serial device", "/dev/null", no_device, "quorel: /dev/null (COM1) is not a serial device"},
        {"the second port's problem when the first has no device", no_device, "/dev/null",
         "quorel: /dev/null (COM2) is not a serial device"},
        {"a device that opened and has no carrier", device, no_device, ""},
    };
    // The ports are a temporary, destroyed at the end of each pass, so the pseudo-terminal's locks
    // do not outlast their case.
    for (const Case& c : cases) EXPECT_EQ(make_serial_ports(environment(c.com1, c.com2))->why_no_carrier(), c.message) << c.what;
}

// The device made unreadable for the user Quorel runs as (nobody, when the test runs as root),
// with its group allowed, as the dialout group is on Debian.
TEST_F(LineLockTest, PermissionDeniedNamesTheDevicesGroup) {
    const bool root = ::geteuid() == 0;
    if (root) {
        const group* dialout = ::getgrnam("dialout");
        ASSERT_EQ(::chown(device.c_str(), 0, dialout ? dialout->gr_gid : 20), 0);
    }
    // Permission bits are checked for the owner first, so an owner with no bits is refused even as
    // a member of the group.
    ASSERT_EQ(::chmod(device.c_str(), 0060), 0); // the owner (when not root, the test) may not
    // The child may run as another user. With the directory open to everyone, the device is the
    // only thing refused to it.
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    struct stat st {};
    ASSERT_EQ(::stat(device.c_str(), &st), 0);
    const std::string group_name = ::getgrgid(st.st_gid) ? ::getgrgid(st.st_gid)->gr_name : std::to_string(st.st_gid);

    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    // The ports are made in a child because a process that gives up root this way cannot take it
    // back, and the later tests need the old identity.
    const int child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        // The user id goes last, since changing the groups needs the privilege that setuid gives
        // up. Supplementary groups are cleared so that none of them grants access to the device.
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(1);
        const std::string message = make_serial_ports(environment())->why_no_carrier();
        [[maybe_unused]] ssize_t w = ::write(report[1], message.data(), message.size());
        _exit(0);
    }
    ::close(report[1]);
    std::string message;
    char buffer[512];
    // Reads until end of file, which comes once the child has exited, because the parent has
    // already closed its own write end.
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<std::size_t>(n));
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The text between this start and the ending checked below depends on the user, so it is not
    // compared.
    const std::string start = "quorel: " + device + " (COM1) cannot be opened: Permission denied; to use it, join its group " +
                              group_name + " (sudo adduser ";
    EXPECT_EQ(message.substr(0, start.size()), start);
    EXPECT_TRUE(message.ends_with(" " + group_name + ") and log in again")) << message;
}

TEST_F(LineLockTest, UnknownSpeedNamesTheSpeedRead) {
    termios t{};
    // The slave is the same terminal as the device the ports open, so a speed set here is the one
    // they find.
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    cfsetispeed(&t, B115200);
    cfsetospeed(&t, B115200);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);
    auto env = environment();
    env["QUOREL_COM1_CARRIER"] = "1";
    auto ports = make_serial_ports(env);
    EXPECT_EQ(ports->why_unknown_speed(), "") << "nothing read yet";
    // Setting bit 0x80 of the line control register switches the base address to the divisor
    // latch. The read that follows makes the ports look at the speed, and the exclusive or then
    // clears the bit again.
    ports->out(0x3F8 + 3, ports->in(0x3F8 + 3) | 0x80);
    ports->in(0x3F8);
    ports->out(0x3F8 + 3, ports->in(0x3F8 + 3) ^ 0x80);
    EXPECT_EQ(ports->why_unknown_speed(),
              "quorel: the carrier is up on " + device +
                  " (COM1) at 115200 bps, a speed Quorel does not detect (300 to 9600 bps); 'quorel x' uses the line "
                  "at its own speed");
}

TEST(LockFileName, LastPartOfTheRealPath) {
    EXPECT_EQ(host::lock_file_name("/dev/ttyS0"), "LCK..ttyS0");
    const fs::path link = fs::temp_directory_path() / ("quorel-line-link-" + std::to_string(::getpid()));
    // Creating a symlink fails when the name exists, so one left by an earlier run is removed
    // first. The removal takes the link, not its target.
    fs::remove(link);
    fs::create_symlink("/dev/null", link);
    EXPECT_EQ(host::lock_file_name(link.string()), "LCK..null") << "a link and its device share one lock";
    fs::remove(link);
}

} // namespace
} // namespace quorel
