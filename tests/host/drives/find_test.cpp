// SPDX-License-Identifier: MIT
// Find first / find next: masks, wildcards, "." and "..", the record's fields, links, large
// files and several searches at once.
#include "support/dos_fixture.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include <ctime>
#include <set>

namespace fs = std::filesystem;

namespace quorel::test {
namespace {

// The part of a find record that whole listings are compared by. With the default equality a
// vector of these checks the order and the absence of extra entries along with the names and bits.
struct Found {
    std::string name;
    std::uint8_t attribute;
    bool operator==(const Found&) const = default;
};

// GoogleTest finds this by its name and argument type when a comparison fails. The cast makes the
// attribute print as a number; a std::uint8_t would go out as a character.
void PrintTo(const Found& f, std::ostream* os) { *os << f.name << "/" << int(f.attribute); }

struct Find : DosFixture {
    // Runs one search to its end, with find_next carrying on from the same record. Whatever error
    // comes first ends the loop, so a search that fails at once looks like one that found nothing;
    // tests that care which error it was call find_first themselves.
    std::vector<Found> all(Dos& dos, std::string_view pattern, std::uint8_t mask) {
        std::vector<Found> out;
        FindRecord record;
        for (int e = dos.find_first(pattern, mask, record); e == dos_error::none; e = dos.find_next(record))
            out.push_back({record.name, record.attribute});
        return out;
    }
    // Sets the access and the modification time to the same second. A link would be stamped
    // itself, not its target.
    void set_mtime(const fs::path& file, std::time_t when) {
        timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
};

TEST_F(Find, MasksChooseWhatComesBack) {
    fs::create_directories(c / "work" / "sub");
    write_file(c / "work" / "plain.txt", "x");
    write_file(c / "work" / ".hidden", "x");
    write_file(c / "work" / "locked.txt", "x");
    fs::permissions(c / "work" / "locked.txt", fs::perms::owner_read);
    write_file(c / "work" / "system.sys", "x");
    // The bits are stored as text, the four characters "0x04" without a closing null.
    ASSERT_EQ(::setxattr((c / "work" / "system.sys").c_str(), "user.DOSATTRIB", "0x04", 4, 0), 0);
    Dos& dos = this->dos();
    const std::uint8_t ro = dos_attr::read_only, dir = dos_attr::directory, hid = dos_attr::hidden,
                       sys = dos_attr::system;
    // A mask adds kinds of entries to the ordinary files: 0x02 hidden, 0x04 system, 0x10
    // directories. Read-only hides nothing, so LOCKED.TXT comes back under mask 0 too. 0x27 holds
    // the hidden and system bits but not the directory bit, hence no SUB and no dots; 0x37 is the
    // same with directories. The file .hidden counts as hidden by its leading dot, which its alias
    // drops.
    struct Case {
        std::uint8_t mask;
        std::vector<Found> found;
    } cases[] = {
        {0x00, {{"LOCKED.TXT", ro}, {"PLAIN.TXT", 0}}},
        {0x10, {{".", dir}, {"..", dir}, {"LOCKED.TXT", ro}, {"PLAIN.TXT", 0}, {"SUB", dir}}},
        {0x02, {{"HIDDEN~1", hid}, {"LOCKED.TXT", ro}, {"PLAIN.TXT", 0}}},
        {0x04, {{"LOCKED.TXT", ro}, {"PLAIN.TXT", 0}, {"SYSTEM.SYS", sys}}},
        {0x27, {{"HIDDEN~1", hid}, {"LOCKED.TXT", ro}, {"PLAIN.TXT", 0}, {"SYSTEM.SYS", sys}}},
        {0x37,
         {{".", dir}, {"..", dir}, {"HIDDEN~1", hid}, {"LOCKED.TXT", ro}, {"PLAIN.TXT", 0}, {"SUB", dir},
          {"SYSTEM.SYS", sys}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(all(dos, "\\WORK\\*.*", c.mask), c.found) << "mask " << int(c.mask);
    EXPECT_EQ(all(dos, "\\*.*", 0x10), (std::vector<Found>{{"WORK", dir}})) << "no dots in a root";
    EXPECT_EQ(all(dos, "\\WORK\\*.TXT", 0x00), (std::vector<Found>{{"LOCKED.TXT", ro}, {"PLAIN.TXT", 0}}));
    EXPECT_EQ(all(dos, "\\work\\plain.txt", 0x00), (std::vector<Found>{{"PLAIN.TXT", 0}}));
    EXPECT_EQ(all(dos, "\\WORK\\SUB", 0x00), std::vector<Found>{}) << "a directory only when asked";
    EXPECT_EQ(all(dos, "\\WORK\\SUB", 0x10), (std::vector<Found>{{"SUB", dir}}));
    FindRecord record;
    // A missing directory, an unmapped drive and a mask without a match give three different
    // errors, which all() would show as the same empty list.
    EXPECT_EQ(dos.find_first("\\NOWHERE\\*.*", 0x10, record), dos_error::path_not_found);
    EXPECT_EQ(dos.find_first("Q:\\*.*", 0x10, record), dos_error::invalid_drive);
    EXPECT_EQ(dos.find_first("\\WORK\\*.ZIP", 0x10, record), dos_error::no_more_files);
}

// The stored bits are read beneath the listed directory: of the file itself, of a link's
// target, a hundred levels below the drive's root as at its top.
TEST_F(Find, StoredBitsOfFilesAndOfLinksTargetsAtAnyDepth) {
    for (const int depth : {1, 100}) {
        // The depth is part of the first directory's name, so both trees stand side by side on the
        // drive.
        fs::path where = c / ("d" + std::to_string(depth));
        std::string dos_where = "\\D" + std::to_string(depth);
        // The first directory is already one level, so the loop starts at 1: depth 1 stays at \D1
        // and depth 100 ends in \L99. The names are short and in capitals, so the host path and
        // the DOS path grow by the same text.
        for (int level = 1; level < depth; ++level) {
            where /= "L" + std::to_string(level);
            dos_where += "\\L" + std::to_string(level);
        }
        fs::create_directories(where);
        for (const char* name : {"plain.txt", "kept.txt", "system.sys"}) write_file(where / name, "x");
        // 0x22 is archive (0x20) plus hidden (0x02).
        ASSERT_EQ(::setxattr((where / "kept.txt").c_str(), "user.DOSATTRIB", "0x22", 4, 0), 0);
        ASSERT_EQ(::setxattr((where / "system.sys").c_str(), "user.DOSATTRIB", "0x04", 4, 0), 0);
        fs::create_symlink(where / "kept.txt", where / "link.txt");
        Dos& dos = this->dos();
        const std::uint8_t hid = dos_attr::hidden, sys = dos_attr::system, arc = dos_attr::archive;
        EXPECT_EQ(all(dos, dos_where + "\\*.*", 0x06),
                  (std::vector<Found>{{"KEPT.TXT", hid | arc}, {"LINK.TXT", hid | arc}, {"PLAIN.TXT", 0},
                                      {"SYSTEM.SYS", sys}}))
            << depth << " levels";
        // With no hidden files asked for, the link goes along with its target: the target's bits
        // decide, though the link has none of its own.
        EXPECT_EQ(all(dos, dos_where + "\\*.*", 0x00), (std::vector<Found>{{"PLAIN.TXT", 0}})) << depth << " levels";
    }
}

// A long listing is looked up in runs over several threads: every entry still comes back in
// its place with its own attributes, the runs' edges included.
TEST_F(Find, ALongListingKeepsEachEntrysOwnAttributes) {
    const fs::path dir = c / "many";
    fs::create_directories(dir);
    std::vector<Found> expected;
    // The numbers are padded to four digits, so the order of the names is the order of the loop
    // and expected needs no sorting. The divisors 11, 7, 13 and 17 share no factor, so the kinds
    // fall differently against one another all along the list; number 17, for one, is both hidden
    // and read-only.
    for (int i = 0; i < 3000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%04d.txt", i);
        char shown[16];
        std::snprintf(shown, sizeof shown, "F%04d.TXT", i);
        std::uint8_t attribute = 0;
        if (i % 11 == 5) {
            // f0000.txt meets none of the conditions in this loop, so it is a plain file that
            // stays, and its links have a target without bits.
            fs::create_symlink(dir / "f0000.txt", dir / name); // shows its target's bits: none
        } else {
            write_file(dir / name, "x");
            if (i % 7 == 3) {
                ASSERT_EQ(::setxattr((dir / name).c_str(), "user.DOSATTRIB", "0x02", 4, 0), 0);
                attribute = dos_attr::hidden;
            }
            // This comes after the stored bit, because a user attribute can be set only by one who
            // may write the file, root aside. The bit is added to the attribute, not put in its
            // place.
            if (i % 13 == 4) {
                fs::permissions(dir / name, fs::perms::owner_read);
                attribute |= dos_attr::read_only;
            }
        }
        // Number 60 is a link that goes: unlink removes the link itself and leaves f0000.txt for
        // the others.
        if (i % 17 == 9) ::unlink((dir / name).c_str()); // gone before the listing: not shown
        else expected.push_back({shown, attribute});
    }
    Dos& dos = this->dos();
    EXPECT_EQ(all(dos, "\\MANY\\*.*", 0x06), expected);
    // Mask 0 drops the hidden entries only; those that are just read-only stay in the list.
    std::erase_if(expected, [](const Found& f) { return f.attribute & dos_attr::hidden; });
    EXPECT_EQ(all(dos, "\\MANY\\*.*", 0x00), expected);
}

// Where the kernel reads no attribute beneath a descriptor (too old, or a sandbox's filter
// that answers ENOSYS or EPERM for the call), the stored bits are read by path: a listing
// still shows them.
TEST_F(Find, StoredBitsAreReadByPathWhereTheKernelReadsNoneBeneathADescriptor) {
#ifndef SYS_getxattrat
    // System headers may lack the call's name. The number lets the test build there, and the
    // filter matches by number anyway.
    constexpr long getxattrat_number = 464;
#else
    constexpr long getxattrat_number = SYS_getxattrat;
#endif
    fs::create_directories(c / "work");
    write_file(c / "work" / "kept.txt", "x");
    write_file(c / "work" / "plain.txt", "x");
    ASSERT_EQ(::setxattr((c / "work" / "kept.txt").c_str(), "user.DOSATTRIB", "0x22", 4, 0), 0);
    for (const int answer : {ENOSYS, EPERM}) {
        // A seccomp filter can't be taken off again, so each answer gets a child process of its
        // own. A failed expectation in the child would not reach the parent's results, so the
        // child reports by exit code, and it leaves by _exit to keep the parent's cleanup from
        // running twice.
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The program loads the number of the system call. On a match it goes on to the next
            // instruction, which fails the call with the chosen errno; otherwise it skips that one
            // and allows the call.
            sock_filter code[] = {
                BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(getxattrat_number), 0, 1),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<std::uint32_t>(answer)),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            };
            sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
            // Without this flag a process that lacks privileges may not install a filter.
            if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
                ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
                ::_exit(10);
            // Makes the call once to see that the filter answers as told. If it did not, the
            // listing could succeed by the ordinary way and prove nothing.
            if (::syscall(getxattrat_number, AT_FDCWD, ".", 0, "user.x", nullptr, 0) != -1 || errno != answer)
                ::_exit(11);
            try {
                // The Dos is asked for only now, with the filter in place, and threads started
                // from here inherit the filter.
                const std::vector<Found> listed = all(this->dos(), "\\WORK\\*.*", 0x06);
                ::_exit(listed == std::vector<Found>{{"KEPT.TXT", dos_attr::hidden | dos_attr::archive}, {"PLAIN.TXT", 0}}
                            ? 0
                            : 12);
            } catch (...) {
                ::_exit(13);
            }
        }
        int status = -1;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A child killed by a signal has no exit code to read, so that is told apart first.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the call answered " << answer
                                          << "; step that failed: 10 filter, 11 its answer, 12 listing, 13 thrown";
    }
}

TEST_F(Find, RecordHoldsSizeTimeAndDate) {
    write_file(c / "new.dat", "hello");
    write_file(c / "old.dat", "");
    // tm counts years from 1900 and months from 0, so 2 is March. The -1 leaves it to mktime
    // whether summer time applies; the result is local time, and the record is expected to show
    // the same.
    std::tm when{};
    when.tm_year = 2024 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 15;
    when.tm_hour = 13;
    when.tm_min = 45;
    when.tm_sec = 31;
    when.tm_isdst = -1;
    set_mtime(c / "new.dat", std::mktime(&when));
    set_mtime(c / "old.dat", 86400 * 365); // 1971
    Dos& dos = this->dos();
    FindRecord record;
    ASSERT_EQ(dos.find_first("NEW.DAT", 0, record), dos_error::none);
    EXPECT_EQ(record.size, 5u);
    EXPECT_EQ(record.full_size, 5u);
    // The date packs years since 1980 from bit 9, the month from bit 5 and the day below: 44, 3
    // and 15 give 22639. The time packs hours from bit 11, minutes from bit 5 and seconds in steps
    // of two, so 31 seconds are stored as 15.
    EXPECT_EQ(record.date, ((2024 - 1980) << 9) | (3 << 5) | 15);
    EXPECT_EQ(record.time, (13 << 11) | (45 << 5) | 15);
    ASSERT_EQ(dos.find_first("OLD.DAT", 0, record), dos_error::none);
    EXPECT_EQ(record.date, (0 << 9) | (1 << 5) | 1) << "before 1980 shows as 1980-01-01";
    EXPECT_EQ(record.time, 0);
}

TEST_F(Find, FilesOfFourGibibytesAndMoreSaturateTheDosSize) {
    // The first two sizes still fit in 32 bits. The others would wrap if merely cut short:
    // 0x100000000 to 0, and 0x500000123 to 0x123, a file of 291 bytes. They show the largest value
    // instead, and full_size keeps the true one.
    struct Case {
        std::uint64_t size;
        std::uint32_t dos_size;
    } cases[] = {{0xFFFFFFFEull, 0xFFFFFFFEu}, {0xFFFFFFFFull, 0xFFFFFFFFu}, {0x100000000ull, 0xFFFFFFFFu},
                 {0x500000123ull, 0xFFFFFFFFu}};
    for (const auto& k : cases) {
        fs::path file = c / "big.bin";
        // O_TRUNC empties the file of the round before, so each size is set from nothing.
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(k.size)), 0); // sparse: no disk space taken
        ::close(fd);
        FindRecord record;
        ASSERT_EQ(this->dos().find_first("BIG.BIN", 0, record), dos_error::none);
        EXPECT_EQ(record.size, k.dos_size) << k.size;
        EXPECT_EQ(record.full_size, k.size);
    }
}

TEST_F(Find, LinksToFilesAreFilesAndOtherLinksAreAbsent) {
    fs::create_directories(c / "dir" / "real");
    write_file(c / "dir" / "target.txt", "12345678");
    fs::create_symlink(c / "dir" / "target.txt", c / "dir" / "link.txt");
    fs::create_symlink(c / "dir" / "missing", c / "dir" / "broken.txt");
    fs::create_directory_symlink(c / "dir" / "real", c / "dir" / "dirlink");
    Dos& dos = this->dos();
    // Mask 0x37 asks for hidden and system entries and directories too, so the broken link and the
    // link to a directory are not merely filtered out by their kind.
    EXPECT_EQ(all(dos, "\\DIR\\*.*", 0x37),
              (std::vector<Found>{{".", 0x10}, {"..", 0x10}, {"LINK.TXT", 0}, {"REAL", 0x10}, {"TARGET.TXT", 0}}));
    FindRecord record;
    ASSERT_EQ(dos.find_first("\\DIR\\LINK.TXT", 0, record), dos_error::none);
    // Eight bytes is the target's length; the link's own size would be that of the path it holds.
    EXPECT_EQ(record.size, 8u);
    EXPECT_EQ(dos.find_first("\\DIR\\DIRLINK", 0x10, record), dos_error::no_more_files);
    EXPECT_EQ(dos.find_first("\\DIR\\BROKEN.TXT", 0x27, record), dos_error::no_more_files);
}

TEST_F(Find, SeveralSearchesRunAtOnce) {
    fs::create_directories(c / "a");
    fs::create_directories(c / "b");
    // The names differ between the two directories, so an entry delivered to the wrong search
    // would show in the text collected below.
    for (const char* name : {"1", "2", "3"}) {
        write_file(c / "a" / name, "x");
        write_file(c / "b" / (std::string(name) + ".b"), "x");
    }
    Dos& dos = this->dos();
    FindRecord ra, rb;
    ASSERT_EQ(dos.find_first("\\A\\*.*", 0, ra), dos_error::none);
    ASSERT_EQ(dos.find_first("\\B\\*.*", 0, rb), dos_error::none);
    // The searches take turns, each going on from its own record: 1, 1.B, 2, 2.B, 3, 3.B. A
    // reaches its end while B still has an entry to give, and B must not notice.
    std::string seen = std::string(ra.name) + rb.name;
    ASSERT_EQ(dos.find_next(ra), dos_error::none);
    seen += ra.name;
    ASSERT_EQ(dos.find_next(rb), dos_error::none);
    seen += rb.name;
    ASSERT_EQ(dos.find_next(ra), dos_error::none);
    seen += ra.name;
    EXPECT_EQ(dos.find_next(ra), dos_error::no_more_files);
    ASSERT_EQ(dos.find_next(rb), dos_error::none);
    seen += rb.name;
    EXPECT_EQ(dos.find_next(rb), dos_error::no_more_files);
    EXPECT_EQ(seen, "11.B22.B33.B");
    // A zeroed record that no find_first has filled belongs to no search, and find_next ends it
    // like a finished one.
    FindRecord stranger{};
    EXPECT_EQ(dos.find_next(stranger), dos_error::no_more_files);
}

// The descriptors of the process, by number.
std::set<std::string> open_descriptors() {
    std::set<std::string> open;
    // Reading this directory takes a descriptor that is itself listed. The kernel gives out the
    // lowest free number, so it is the same in two sets unless something stayed open between them.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) open.insert(entry.path().filename().string());
    return open;
}

// A search that has ended, at once or by its last find next, keeps no directory open: a
// program that lists again and again never runs out of descriptors.
TEST_F(Find, AnEndedSearchLeavesNoDirectoryOpen) {
    fs::create_directories(c / "work" / "sub");
    write_file(c / "work" / "plain.txt", "x");
    Dos& dos = this->dos();
    // The patterns end in different ways: a bare directory or drive, no match, one exact name, a
    // full listing.
    for (const char* pattern : {"\\WORK\\", "\\WORK\\SUB\\", "\\WORK\\*.*", "\\WORK\\*.ZIP", "\\WORK\\PLAIN.TXT",
                                "\\WORK\\..", "\\", "C:", "\\WORK\\SUB\\*.*"}) {
        SCOPED_TRACE(pattern);
        // Taken after the Dos exists and anew for each pattern, so descriptors it holds for good
        // are in both sets and one leak is not blamed on the next pattern.
        const auto before = open_descriptors();
        all(dos, pattern, dos_attr::directory);
        EXPECT_EQ(open_descriptors(), before);
    }
}

TEST_F(Find, AnotherMountIsNotPartOfTheDrive) {
    fs::create_directories(c / "mnt");
    fs::create_directories(c / "plain");
    if (::geteuid() != 0 || ::system(("mount -t tmpfs -o size=64k tmpfs '" + (c / "mnt").string() + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "cannot mount a file system here";
    // The mount is in place before the Dos is asked for.
    Dos& dos = this->dos();
    auto found = all(dos, "\\*.*", 0x10);
    // The Dos is still alive here, so the unmount also fails if the listing left anything open
    // below mnt.
    EXPECT_EQ(::system(("umount '" + (c / "mnt").string() + "'").c_str()), 0);
    EXPECT_EQ(found, (std::vector<Found>{{"PLAIN", 0x10}}));
}

} // namespace
} // namespace quorel::test
