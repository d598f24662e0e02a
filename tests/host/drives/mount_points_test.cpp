// SPDX-License-Identifier: MIT
#include "host/drives/mount_points.h"

#include "support/scratch_mount.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace quorel::test {
namespace {

namespace fs = std::filesystem;

// The text has the layout of Linux mountinfo: the third field is the device as major:minor and the
// fifth is the mount point. Both must pass for a line to count, a device other than 8:1 and a path
// below the root, and the truncated last line must be skipped without harm.
TEST(MountPoints, OnlyOtherDevicesStrictlyBeneathTheRootCount) {
    const std::string info = "26 32 0:24 / /proc rw - proc proc rw\n"
                             "32 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                             "40 32 8:1 /sub /drive/bound rw - ext4 /dev/sda1 rw\n"   // the drive's own device
                             "41 32 0:50 / /drive/ram rw - tmpfs tmpfs rw\n"
                             "42 32 0:51 / /drive/with\\040space rw - tmpfs tmpfs rw\n"
                             "43 32 0:52 / /drive rw - tmpfs tmpfs rw\n"            // the root itself
                             "44 32 0:53 / /drivers/x rw - tmpfs tmpfs rw\n"        // a name that only starts alike
                             "45 32 0:54 / /drive/a/b/deep rw - tmpfs tmpfs rw\n"
                             "short line\n";
    const dev_t drive = ::makedev(8, 1);
    // The result keeps the order of the text, and the escape \040 comes back as a blank.
    const std::vector<std::string> expected{"/drive/ram", "/drive/with space", "/drive/a/b/deep"};
    EXPECT_EQ(other_device_mounts(info, "/drive", drive), expected);
    // A trailing slash on the root must change nothing, neither letting /drive itself in nor
    // losing its children.
    EXPECT_EQ(other_device_mounts(info, "/drive/", drive), expected);
    // Of the eight complete lines two are on 8:1, the root and /drive/bound, which leaves six.
    EXPECT_EQ(other_device_mounts(info, "/", drive).size(), 6u); // /proc and /drive too
}

// The inode a mount point's directory has beneath the mount, as its parent's entry gives it.
std::uint64_t entry_inode_of(const fs::path& parent, const std::string& name) {
    // The parent's listing is read because stat on the path would cross into the mounted file
    // system and give the inode of its root. The result stays 0 when the parent cannot be opened
    // or has no such entry.
    DIR* dir = ::opendir(parent.c_str());
    std::uint64_t inode = 0;
    while (const dirent* d = dir ? ::readdir(dir) : nullptr)
        if (name == d->d_name) inode = d->d_ino;
    if (dir) ::closedir(dir);
    return inode;
}

TEST(MountPoints, AMountBeneathTheRootIsKnownByItsDirectorysInodeOnTheDrive) {
    // The process id keeps test runs going on at the same time out of each other's tree.
    const fs::path root = fs::temp_directory_path() / ("quorel-mounts-" + std::to_string(::getpid()));
    fs::create_directories(root / "a" / "deep");
    fs::create_directories(root / "top");
    struct stat st;
    // The device is read from the root, outside both mounts, since it is what tells the drive's
    // own directories from mounted ones.
    ASSERT_EQ(::stat(root.c_str(), &st), 0);
    {
        // The inner block ends the lifetime of both mounts before remove_all walks the tree.
        ScratchMount top(root / "top");
        // Mounting may not be possible where the test runs. GTEST_SKIP returns at once, so the
        // tree has to be removed first.
        if (!top.mounted) {
            fs::remove_all(root);
            GTEST_SKIP() << top.reason;
        }
        // The first mount worked, so a failure here is an error and no reason to skip.
        ScratchMount deep(root / "a" / "deep");
        ASSERT_TRUE(deep.mounted) << deep.reason;
        std::vector<std::uint64_t> expected{entry_inode_of(root, "top"), entry_inode_of(root / "a", "deep")};
        // Inode numbers need not follow the order of creation, and the comparison expects them
        // ascending.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(mount_point_inodes(root.string(), st.st_dev), expected);
        // Here the root is itself the mount point, and nothing is mounted below it, so the list is
        // empty.
        EXPECT_TRUE(mount_point_inodes((root / "a").string() + "/deep", st.st_dev).empty());
    }
    fs::remove_all(root);
}

} // namespace
} // namespace quorel::test
