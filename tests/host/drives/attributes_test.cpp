// SPDX-License-Identifier: MIT
// Attributes (owner's write permission, the stored bits, a leading dot) and free space.
#include "support/dos_fixture.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quorel::test {
namespace {

using Attributes = DosFixture;

// Checks DOS attributes and free space against the host's own view: a test sets or reads through
// Dos, then looks at permission bits, the extended attribute or statvfs directly. Read-only lives
// in the write permission, the other settable bits in the extended attribute that `stored` reads,
// and a leading dot hides a file without either. The later tests cover a file system that cannot
// store the bits and a directory that cannot be read.
std::string stored(const fs::path& file) {
    char value[32];
    // getxattr adds no terminating zero, so the string is built from the returned length. A
    // missing attribute gives a negative result and reads as "".
    ssize_t n = ::getxattr(file.c_str(), "user.DOSATTRIB", value, sizeof value);
    return n < 0 ? "" : std::string(value, static_cast<std::size_t>(n));
}

TEST_F(Attributes, RoundTripThroughTheHost) {
    write_file(c / "file.txt", "x");
    fs::create_directory(c / "dir");
    Dos& dos = this->dos();
    // The cases build on each other, over the same file and directory. Setting 0x00 stores nothing
    // the second time, but stores "0x00" once a value has been there.
    struct Case {
        const char* path;
        std::uint8_t set;
        // A directory reads back with 0x10 added: 0x02 comes back as 0x12.
        std::uint8_t got;
        bool writable; // owner's write permission afterwards
        // The read-only bit is left out of the stored value: 0x27 stores "0x26" and takes the
        // write permission, and the two together read back as 0x27.
        const char* stored;
    } cases[] = {
        {"FILE.TXT", 0x01, 0x01, false, ""},
        {"FILE.TXT", 0x00, 0x00, true, ""},
        {"FILE.TXT", 0x20, 0x20, true, "0x20"},
        {"file.txt", 0x02, 0x02, true, "0x02"},
        {"\\FILE.TXT", 0x06, 0x06, true, "0x06"},
        {"C:FILE.TXT", 0x27, 0x27, false, "0x26"},
        {"FILE.TXT", 0x00, 0x00, true, "0x00"},
        {"FILE.TXT", 0x10 | 0x08 | 0x20, 0x20, true, "0x20"}, // directory and volume bits are not set
        {"DIR", 0x02, 0x12, true, "0x02"},
        {"DIR", 0x01, 0x11, false, "0x00"},
        {"DIR", 0x00, 0x10, true, "0x00"},
    };
    for (const auto& k : cases) {
        ASSERT_EQ(dos.set_attributes(k.path, k.set), dos_error::none) << k.path << " " << int(k.set);
        // Starts at a value no case expects, so a call that reports success without filling it in
        // is noticed.
        std::uint8_t attribute = 0xFF;
        ASSERT_EQ(dos.get_attributes(k.path, attribute), dos_error::none);
        EXPECT_EQ(attribute, k.got) << k.path << " " << int(k.set);
        fs::path host = std::string(k.path).find("DIR") != std::string::npos ? c / "dir" : c / "file.txt";
        auto perms = fs::status(host).permissions();
        EXPECT_EQ((perms & fs::perms::owner_write) != fs::perms::none, k.writable) << k.path << " " << int(k.set);
        EXPECT_EQ(stored(host), k.stored) << k.path << " " << int(k.set);
    }
    std::uint8_t attribute;
    // A missing last name and a missing directory before it give different errors.
    EXPECT_EQ(dos.get_attributes("MISSING.TXT", attribute), dos_error::file_not_found);
    EXPECT_EQ(dos.set_attributes("\\NO\\FILE.TXT", 0), dos_error::path_not_found);
}

// Clearing read-only gives back the owner's write permission alone: 0666 becomes 0444 and then
// 0644, so the write permission of group and others is not restored.
TEST_F(Attributes, ReadOnlyTakesEveryWritePermission) {
    write_file(c / "shared.txt", "x");
    fs::permissions(c / "shared.txt", fs::perms(0666));
    Dos& dos = this->dos();
    ASSERT_EQ(dos.set_attributes("SHARED.TXT", dos_attr::read_only), dos_error::none);
    EXPECT_EQ(fs::status(c / "shared.txt").permissions(), fs::perms(0444));
    ASSERT_EQ(dos.set_attributes("SHARED.TXT", 0), dos_error::none);
    EXPECT_EQ(fs::status(c / "shared.txt").permissions(), fs::perms(0644));
}

TEST_F(Attributes, LeadingDotIsAlwaysHidden) {
    write_file(c / ".profile", "x");
    Dos& dos = this->dos();
    std::uint8_t attribute;
    ASSERT_EQ(dos.get_attributes(".profile", attribute), dos_error::none);
    EXPECT_EQ(attribute, dos_attr::hidden);
    ASSERT_EQ(dos.get_attributes("PROFIL~1", attribute), dos_error::none);
    EXPECT_EQ(attribute, dos_attr::hidden);
    EXPECT_EQ(dos.set_attributes(".profile", dos_attr::hidden | dos_attr::read_only), dos_error::none);
    EXPECT_EQ(stored(c / ".profile"), "") << "hidden by its name: nothing to store";
    // The dot cannot be cleared, so the whole request is refused: the read-only bit, which 0 would
    // also have cleared, is still set below.
    EXPECT_EQ(dos.set_attributes(".profile", 0), dos_error::access_denied);
    ASSERT_EQ(dos.get_attributes(".profile", attribute), dos_error::none);
    EXPECT_EQ(attribute, dos_attr::hidden | dos_attr::read_only);
}

TEST_F(Attributes, HiddenDirectoriesAreLeftOutOfTheTree) {
    fs::create_directory(c / "shown");
    fs::create_directory(c / "secret");
    Dos& dos = this->dos();
    ASSERT_EQ(dos.set_attributes("SECRET", dos_attr::hidden), dos_error::none);
    FindRecord record;
    // The search asks for directories but not for hidden ones, so SECRET is passed over and the
    // listing ends after SHOWN.
    ASSERT_EQ(dos.find_first("\\*.*", dos_attr::directory, record), dos_error::none);
    EXPECT_STREQ(record.name, "SHOWN");
    EXPECT_EQ(dos.find_next(record), dos_error::no_more_files);
}

// A file system that keeps no extended attributes: ramfs.
struct NoExtendedAttributes : DosFixture {
    // Mounting needs root. A skip here keeps the test body from running, but TearDown still runs,
    // so `mounted` tells it whether there is anything to unmount.
    void SetUp() override {
        if (::geteuid() != 0 || ::system(("mount -t ramfs ramfs '" + d.string() + "' 2>/dev/null").c_str()) != 0)
            GTEST_SKIP() << "cannot mount a file system without extended attributes here";
        mounted = true;
    }
    void TearDown() override {
        // Dos goes first: a file or directory it still held open would make the mount busy and
        // umount fail.
        dos_ptr.reset();
        if (mounted) {
            EXPECT_EQ(::system(("umount '" + d.string() + "'").c_str()), 0);
        }
    }
    bool mounted = false;
};

TEST_F(NoExtendedAttributes, StoredBitsAreRefusedReadOnlyStillWorks) {
    write_file(d / "file.txt", "x");
    // Proves the premise: if this file system took the attribute, the refusals below would mean
    // nothing.
    ASSERT_LT(::setxattr((d / "file.txt").c_str(), "user.DOSATTRIB", "0x02", 4, 0), 0);
    Dos& dos = this->dos();
    // Run in order on one file. The read-only bit set by the fourth case survives the refused
    // fifth, and the last clears it, since 0x00 needs nothing stored.
    struct Case {
        std::uint8_t set;
        int result;
        std::uint8_t got;
    } cases[] = {
        {dos_attr::hidden, dos_error::access_denied, 0x00},
        {dos_attr::system, dos_error::access_denied, 0x00},
        {dos_attr::archive, dos_error::access_denied, 0x00},
        {dos_attr::read_only, dos_error::none, dos_attr::read_only},
        {dos_attr::read_only | dos_attr::hidden, dos_error::access_denied, dos_attr::read_only},
        {0x00, dos_error::none, 0x00},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(dos.set_attributes("D:\\FILE.TXT", k.set), k.result) << int(k.set);
        std::uint8_t attribute = 0xFF;
        ASSERT_EQ(dos.get_attributes("D:\\FILE.TXT", attribute), dos_error::none);
        EXPECT_EQ(attribute, k.got) << int(k.set);
    }
    FindRecord record;
    ASSERT_EQ(dos.find_first("D:\\*.*", 0x27, record), dos_error::none);
    EXPECT_STREQ(record.name, "FILE.TXT");
}

TEST_F(Attributes, UnreadableDirectoryIsListedByNameAndEndsItsOwnListing) {
    // Root reads every directory; the check runs as an unprivileged user in a child.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to switch to another user";
    fs::create_directories(c / "closed");
    write_file(c / "closed" / "inside.txt", "x");
    // Others may enter the directory but not read its names. The two directories above it are
    // opened so that the other user can reach it.
    fs::permissions(c / "closed", fs::perms(0311));
    fs::permissions(root.path(), fs::perms(0755));
    fs::permissions(c, fs::perms(0755));
    // A failed expectation in the child would be lost to the parent, so each step reports by its
    // own exit code. `_exit` also skips the clean-up that belongs to the parent.
    pid_t pid = ::fork();
    if (pid == 0) {
        // The group changes first; once the user is no longer root, setgid would be refused.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(10);
        // An exception must not escape, or the child would go on running the test program as a
        // second copy.
        try {
            Dos& dos = this->dos();
            FindRecord record;
            if (dos.find_first("\\*.*", 0x10, record) != dos_error::none || std::string(record.name) != "CLOSED")
                ::_exit(11);
            // The unreadable directory counts as empty, not as an error.
            if (dos.find_first("\\CLOSED\\*.*", 0x37, record) != dos_error::no_more_files)
                ::_exit(12);
            if (dos.change_directory("\\CLOSED") != dos_error::none)
                ::_exit(13);
            // Its names cannot be read, so only the exact host name still finds a file.
            if (dos.find_first("inside.txt", 0, record) != dos_error::none || std::string(record.name) != "INSIDE.TXT")
                ::_exit(14);
        } catch (...) {
            ::_exit(15);
        }
        ::_exit(0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child killed by a signal has no exit code, so that is ruled out first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "step that failed: 10 user, 11 parent, 12 own listing, 13 cd, 14 name";
}

TEST_F(Attributes, FreeSpaceComesFromStatvfs) {
    Dos& dos = this->dos();
    DiskFree free;
    ASSERT_EQ(dos.disk_free(-1, free), dos_error::none);
    struct statvfs fs_info;
    ASSERT_EQ(::statvfs(c.c_str(), &fs_info), 0);
    // statvfs counts its blocks in units of f_frsize, not f_bsize, so this is the size that goes
    // with the cluster counts.
    EXPECT_EQ(free.bytes_per_cluster, fs_info.f_frsize);
    EXPECT_EQ(free.total_clusters, fs_info.f_blocks);
    // Others write to the disk meanwhile: the free count may move a little.
    EXPECT_NEAR(static_cast<double>(free.free_clusters), static_cast<double>(fs_info.f_bavail),
                static_cast<double>(fs_info.f_blocks) / 100);
    // One factor is widened before multiplying, so the product cannot wrap at 32 bits. The bound
    // is 4294967 bytes, which takes 1049 clusters of 4096.
    EXPECT_GT(std::uint64_t(free.bytes_per_cluster) * free.total_clusters, 0xFFFFFFFFull / 1000)
        << "64-bit counts";
    EXPECT_EQ(dos.disk_free(0, free), dos_error::invalid_drive);
}

} // namespace
} // namespace quorel::test
