// SPDX-License-Identifier: MIT
// A symbolic link to a file outside its drive is no file of the drive: not listed, not found,
// not opened, copied, created through, removed or given attributes, and never handed to a
// driver; the file outside stays as it was. A link to a file of the drive is that file.
#include "support/dos_fixture.h"
#include "host/drives/dos_attributes.h"
#include "host/drives/host_path.h"

#include <sys/stat.h>

#include <set>

namespace fs = std::filesystem;

namespace quorel::test {
namespace {

struct LinksOut : DosFixture {
    fs::path outside = root / "outside";
    fs::path secret = outside / "secret.txt";
    // Every way out of drive C:: absolute, relative through "..", to another drive, and to a
    // link outside that leads back in name only.
    // As the host writes them, so that a new file of that name would be the link's name.
    const std::vector<std::string> ways_out = {"out.lnk", "dotdot.lnk", "tod.lnk", "hop.lnk"};

    LinksOut() {
        fs::create_directories(outside);
        write_file(secret, "secret");
        fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        write_file(d / "dfile.txt", "drive d");
        write_file(c / "inside.txt", "inside");
        fs::create_symlink(c / "inside.txt", c / "in.lnk");
        fs::create_symlink("inside.txt", c / "rel.lnk");
        fs::create_symlink(secret, c / "out.lnk");
        fs::create_symlink("../outside/secret.txt", c / "dotdot.lnk");
        fs::create_symlink(d / "dfile.txt", c / "tod.lnk");
        fs::create_symlink(secret, outside / "hop");
        fs::create_symlink(outside / "hop", c / "hop.lnk");
    }

    void expect_outside_untouched() {
        EXPECT_EQ(read_file(secret), "secret");
        EXPECT_EQ(read_file(d / "dfile.txt"), "drive d");
        struct stat st;
        ASSERT_EQ(::stat(secret.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        EXPECT_EQ(read_stored_bits(secret.string(), true), 0u);
        EXPECT_EQ(fs::directory_iterator(outside) != fs::directory_iterator(), true);
    }
};

TEST_F(LinksOut, AreNeitherListedNorFound) {
    Dos& dos = this->dos();
    std::set<std::string> listed;
    FindRecord record;
    for (int e = dos.find_first("C:\\*.*", 0x27, record); e == dos_error::none; e = dos.find_next(record))
        listed.insert(record.name);
    EXPECT_EQ(listed, (std::set<std::string>{"IN.LNK", "INSIDE.TXT", "REL.LNK"}));
    for (const char* name : {"OUT.LNK", "DOTDOT.LNK", "TOD.LNK", "HOP.LNK"})
        EXPECT_EQ(dos.find_first(std::string("C:\\") + name, 0x27, record), dos_error::no_more_files) << name;
    for (const std::string& name : ways_out) {
        EXPECT_EQ(dos.find_first("C:\\" + name, 0x27, record), dos_error::no_more_files) << name;
        std::uint8_t attribute = 0;
        EXPECT_EQ(dos.get_attributes("C:\\" + name, attribute), dos_error::file_not_found) << name;
        int handle = -1;
        EXPECT_NE(dos.open("C:\\" + name, OpenMode::read, handle), dos_error::none) << name;
    }
    ASSERT_EQ(dos.find_first("C:\\IN.LNK", 0x27, record), dos_error::none);
    EXPECT_EQ(record.size, 6u);
}

TEST_F(LinksOut, ChangeNothingOutside) {
    Dos& dos = this->dos();
    for (const std::string& name : ways_out) {
        const std::string path = "C:\\" + name;
        EXPECT_NE(dos.set_attributes(path, dos_attr::read_only | dos_attr::hidden | dos_attr::system), dos_error::none)
            << name;
        int handle = -1;
        EXPECT_NE(dos.open(path, OpenMode::write, handle), dos_error::none) << name;
        EXPECT_NE(dos.remove(path), dos_error::none) << name;
        EXPECT_TRUE(fs::is_symlink(c / name)) << name;
        // Creating the name must not write through the link.
        if (dos.create(path, handle) == dos_error::none) {
            std::size_t done = 0;
            dos.write(handle, "overwritten", 11, done);
            dos.close(handle);
        }
        dos.run_command("copy " + path + " C:\\COPY.TXT");
        EXPECT_FALSE(fs::exists(c / "COPY.TXT")) << name << " was copied";
        dos.run_command("copy C:\\INSIDE.TXT " + path);
        expect_outside_untouched();
    }
    EXPECT_EQ(read_file(c / "inside.txt"), "inside");
}

TEST_F(LinksOut, AreNeverHandedToADriver) {
    DriveView drives({{2, c.string()}, {3, d.string()}}, c.string());
    for (const std::string& name : ways_out) {
        std::string error;
        EXPECT_EQ(host_path_of(drives, "C:\\" + name, false, &error), std::nullopt) << name;
        EXPECT_EQ(error, "C:\\" + name + ": not a file of the drive");
    }
    EXPECT_EQ(host_path_of(drives, "C:\\IN.LNK", false), (c / "in.lnk").string());
    EXPECT_EQ(host_path_of(drives, "C:\\NEW.TXT", false), (c / "NEW.TXT").string());
}

TEST_F(LinksOut, ALinkInsideTheDriveIsTheFile) {
    Dos& dos = this->dos();
    ASSERT_EQ(dos.set_attributes("C:\\REL.LNK", dos_attr::read_only), dos_error::none);
    struct stat st;
    ASSERT_EQ(::stat((c / "inside.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IWUSR, 0u);
    dos.run_command("copy C:\\IN.LNK C:\\COPY.TXT");
    EXPECT_EQ(read_file(c / "COPY.TXT"), "inside");
}

} // namespace
} // namespace quorel::test
