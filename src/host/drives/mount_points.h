// SPDX-License-Identifier: MIT
// The places beneath a drive's root where another device is mounted, known by the inode
// number their directory has on the drive itself, so a walk recognises them from its
// parent's entries without looking at each directory it enters.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorel {

// The mount points named in `mountinfo` (the text of /proc/self/mountinfo) that lie beneath
// `root` and hold another device than `device`, as absolute paths.
std::vector<std::string> other_device_mounts(std::string_view mountinfo, const std::string& root, dev_t device);

// The inode numbers, on `device`, of the directories beneath `root` over which another device
// is mounted now, sorted.
std::vector<std::uint64_t> mount_point_inodes(const std::string& root, dev_t device);

} // namespace quorel
