// SPDX-License-Identifier: MIT
// A walk over every directory of a drive, as the tree reads it: each directory opened once,
// relative to its parent's open descriptor, its names read once, and only the names the
// directory's kind (from the directory entry) shows to be subdirectories looked at further.
// The cost of a directory does not grow with its depth or with the files it holds.
#pragma once

#include "host/drives/drive_view.h"
#include "platform/dos.h"

#include <cstddef>
#include <functional>
#include <optional>

namespace quorel {

// What find with mask 10h over "DIR\*.*" gives, for every directory of `drive` from its root:
// no hidden or system directory (a leading dot or the stored bits), no link, no other mount;
// DOS names and aliases exactly as find shows them, in find's order. `stored_bits`: whether
// the drive keeps the stored attribute bits. `between` runs after each directory handed to
// `walk`. A directory that cannot be read has no subdirectories.
// Whether directories on a file system of this statfs type count one link per subdirectory
// beside their own two (ext2/3/4, tmpfs, xfs), so a count of two means no subdirectory.
bool directory_links_exact(long filesystem_type);
// Whether a directory read on a file system of this type fills the buffer as far as the entries
// go (ext2/3/4, tmpfs), so a read that leaves room for one more entry was the last one.
bool directory_reads_fill_buffer(long filesystem_type);

// Most of a walk's time is the kernel's, opening and reading one directory after another, and
// the kernel reads directories side by side as well as one by one: a long walk takes helper
// threads, each walking subtrees of its own. A helper holds its own way down the tree and its
// own room for reading, a few hundred kilobytes, so the first comes once `before` directories
// are found and one more each time `per_helper` more are: helpers stay a few bytes per
// directory. At most `most_threads` threads in all, the walk's own included.
struct WalkHelpers {
    std::size_t before = 32768;
    std::size_t per_helper = 16384;
    unsigned most_threads = 4;
};
// What walks take: the above, with no more threads than the process has cores, unless set.
WalkHelpers walk_helpers();
// Sets what the walks that start from now on take; nothing goes back to the default.
void set_walk_helpers(const std::optional<WalkHelpers>& helpers);

int walk_drive_directories(const DriveView& drives, int drive, bool stored_bits, DirectoryWalk& walk,
                           const std::function<void()>& between);

} // namespace quorel
