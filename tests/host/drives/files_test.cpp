// SPDX-License-Identifier: MIT
// Files on DOS paths: handles, reading and writing, the DOS error codes.
#include "support/dos_fixture.h"

#include <unistd.h>

namespace fs = std::filesystem;

namespace quorel::test {
namespace {

using Files = DosFixture;

// One file is followed through its life: made by way of its directory's alias, written, opened
// twice, emptied. Each stage reads what the one before left on the host, so the order of the steps
// matters.
TEST_F(Files, CreateWriteSeekReadAndClose) {
    fs::create_directory(c / "Long Directory");
    Dos& dos = this->dos();
    int handle = -1;
    ASSERT_EQ(dos.create("\\LONGDI~1\\Notes.txt", handle), dos_error::none);
    // In DOS the handles 0 to 4 belong to the standard devices, so a file's handle comes after
    // them.
    EXPECT_GE(handle, 5);
    std::size_t done = 0;
    ASSERT_EQ(dos.write(handle, "hello world", 11, done), dos_error::none);
    EXPECT_EQ(done, 11u);
    std::int64_t position = -1;
    // A negative offset counts back from the end: 11 - 5 = 6, the place where "world" begins.
    ASSERT_EQ(dos.seek(handle, -5, SeekFrom::end, position), dos_error::none);
    EXPECT_EQ(position, 6);
    ASSERT_EQ(dos.close(handle), dos_error::none);
    EXPECT_EQ(read_file(c / "Long Directory" / "Notes.txt"), "hello world") << "a new file keeps the typed name";

    int second = -1;
    ASSERT_EQ(dos.open("\\longdi~1\\NOTES.TXT", OpenMode::read, handle), dos_error::none);
    ASSERT_EQ(dos.open("\\LONGDI~1\\NOTES.TXT", OpenMode::read, second), dos_error::none);
    EXPECT_NE(handle, second);
    char buffer[16] = {};
    ASSERT_EQ(dos.seek(handle, 6, SeekFrom::start, position), dos_error::none);
    // Sixteen bytes are asked for and five are left. A short read is a success, and only the count
    // in done tells how much of the buffer holds data.
    ASSERT_EQ(dos.read(handle, buffer, sizeof buffer, done), dos_error::none);
    EXPECT_EQ(std::string(buffer, done), "world");
    ASSERT_EQ(dos.read(handle, buffer, sizeof buffer, done), dos_error::none);
    EXPECT_EQ(done, 0u) << "end of file";
    EXPECT_EQ(dos.close(handle), dos_error::none);
    // A closed handle is refused just as a number that was never given out, 77. The other handle
    // on the same file is not touched by this: it still closes without an error below.
    EXPECT_EQ(dos.close(handle), dos_error::invalid_handle);
    EXPECT_EQ(dos.read(handle, buffer, 1, done), dos_error::invalid_handle);
    EXPECT_EQ(dos.write(77, buffer, 1, done), dos_error::invalid_handle);
    EXPECT_EQ(dos.seek(77, 0, SeekFrom::start, position), dos_error::invalid_handle);
    EXPECT_EQ(dos.close(second), dos_error::none);

    ASSERT_EQ(dos.create("\\LONGDI~1\\notes.TXT", handle), dos_error::none); // the same file, emptied
    EXPECT_EQ(dos.close(handle), dos_error::none);
    EXPECT_EQ(read_file(c / "Long Directory" / "Notes.txt"), "");
    // On a host that tells upper case from lower, "notes.TXT" could have become a second file
    // beside "Notes.txt". One entry proves that create matched the existing name in another
    // spelling.
    EXPECT_EQ(std::distance(fs::directory_iterator(c / "Long Directory"), fs::directory_iterator()), 1);
}

TEST_F(Files, FailuresComeBackAsDosErrors) {
    write_file(c / "locked.txt", "keep");
    // Root may write to a file of mode 0444, so under root the refusals below can't come from the
    // host's own permission check.
    fs::permissions(c / "locked.txt", fs::perms(0444));
    write_file(c / "plain.txt", "x");
    fs::create_directory(c / "dir");
    Dos& dos = this->dos();
    int handle;
    // The calls run in the listed order while the array is built, before the first result is
    // compared. They can share one tree and one handle variable because each is expected to fail
    // and so to change nothing.
    struct Case {
        const char* what;
        int result;
        int got;
    } cases[] = {
        {"open missing", dos_error::file_not_found, dos.open("NONE.TXT", OpenMode::read, handle)},
        {"open in missing directory", dos_error::path_not_found, dos.open("\\NO\\X.TXT", OpenMode::read, handle)},
        {"open on unmapped drive", dos_error::invalid_drive, dos.open("A:X.TXT", OpenMode::read, handle)},
        {"open a directory", dos_error::access_denied, dos.open("DIR", OpenMode::read, handle)},
        {"write read-only", dos_error::access_denied, dos.open("LOCKED.TXT", OpenMode::write, handle)},
        {"create over read-only", dos_error::access_denied, dos.create("LOCKED.TXT", handle)},
        {"create over a directory", dos_error::access_denied, dos.create("DIR", handle)},
        {"create a wildcard name", dos_error::path_not_found, dos.create("A*B.TXT", handle)},
        {"create in missing directory", dos_error::path_not_found, dos.create("\\NO\\X.TXT", handle)},
        {"remove missing", dos_error::file_not_found, dos.remove("NONE.TXT")},
        {"remove read-only", dos_error::access_denied, dos.remove("LOCKED.TXT")},
        {"remove a directory", dos_error::access_denied, dos.remove("DIR")},
        {"rename missing", dos_error::file_not_found, dos.rename("NONE.TXT", "X.TXT")},
        {"rename across drives", dos_error::access_denied, dos.rename("PLAIN.TXT", "D:\\X.TXT")},
    };
    for (const auto& k : cases)
        EXPECT_EQ(k.got, k.result) << k.what;
    // An error code alone does not show that nothing happened: create empties an existing file, so
    // a refusal that came too late would leave the right code and lose the text.
    EXPECT_EQ(read_file(c / "locked.txt"), "keep");
    EXPECT_TRUE(fs::exists(c / "dir"));
}

TEST_F(Files, RemoveAndRenameFollowAliases) {
    write_file(c / "Draft Letter.txt", "new");
    write_file(c / "letter.txt", "old");
    write_file(c / "gone.txt", "x");
    Dos& dos = this->dos();
    // The target exists, so its contents give way to the source's. The entry stays "letter.txt"
    // although the new name was typed in capitals.
    ASSERT_EQ(dos.rename("DRAFTL~1.TXT", "LETTER.TXT"), dos_error::none);
    EXPECT_EQ(read_file(c / "letter.txt"), "new") << "replaced in one step, host name kept";
    EXPECT_FALSE(fs::exists(c / "Draft Letter.txt"));
    EXPECT_EQ(dos.remove("GONE.TXT"), dos_error::none);
    EXPECT_FALSE(fs::exists(c / "gone.txt"));
}

TEST_F(Files, WritingPastAFullDiskSaysDiskFull) {
    // Mounting needs root, so the user is checked first and the command is not even run for
    // others. A mount that fails also skips the test.
    if (::geteuid() != 0 || ::system(("mount -t tmpfs -o size=64k tmpfs '" + d.string() + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    {
        Dos& dos = this->dos();
        int handle;
        ASSERT_EQ(dos.create("D:\\BIG.BIN", handle), dos_error::none);
        // The block is 256 KiB and the file system holds 64 KiB, so the write can't fit. It may
        // store a part before it fails, which is why done is only required to be less than the
        // whole.
        std::string block(256 * 1024, 'x');
        std::size_t done = 0;
        EXPECT_EQ(dos.write(handle, block.data(), block.size(), done), dos_error::disk_full);
        EXPECT_LT(done, block.size());
        EXPECT_EQ(dos.close(handle), dos_error::none);
        // The program's side goes before the unmount: a descriptor still open below the mount
        // would make it busy and umount would fail. The reference dos is dead from here on, and
        // the block ends with it.
        dos_ptr.reset();
    }
    EXPECT_EQ(::system(("umount '" + d.string() + "'").c_str()), 0);
}

} // namespace
} // namespace quorel::test
