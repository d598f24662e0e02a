// SPDX-License-Identifier: MIT
// Which file systems the tree walk trusts to say, without reading a directory, that it has no
// subdirectory (its link count) or that one read gave all its entries.
#include "host/drives/drive_view_walk.h"

#include <gtest/gtest.h>

#include <linux/magic.h>

namespace quorel::test {
namespace {

struct FilesystemCase {
    const char* name;
    long type;
    bool links_exact;
    bool reads_fill_buffer;
};

TEST(WalkFilesystems, OnlyFileSystemsThatCountLinksAndFillReadsAreTrusted) {
    const FilesystemCase cases[] = {
        {"ext2/3/4", EXT4_SUPER_MAGIC, true, true},
        {"tmpfs", TMPFS_MAGIC, true, true},
        {"xfs", XFS_SUPER_MAGIC, true, false},
        {"btrfs (one link per directory)", BTRFS_SUPER_MAGIC, false, false},
        {"overlay", OVERLAYFS_SUPER_MAGIC, false, false},
        {"nfs", NFS_SUPER_MAGIC, false, false},
        {"fuse", 0x65735546, false, false},
        {"9p", V9FS_MAGIC, false, false},
        {"unknown", 0, false, false},
    };
    for (const FilesystemCase& c : cases) {
        EXPECT_EQ(directory_links_exact(c.type), c.links_exact) << c.name;
        EXPECT_EQ(directory_reads_fill_buffer(c.type), c.reads_fill_buffer) << c.name;
    }
}

} // namespace
} // namespace quorel::test
