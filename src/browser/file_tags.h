// SPDX-License-Identifier: MIT
// The files tagged in one directory's list: their count and bytes, the line the window's
// bottom frame shows, and the tags a re-read keeps.
#pragma once

#include "browser/file_list.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorel {

struct TagTotals {
    std::size_t count = 0;
    std::uint64_t bytes = 0;
};

// Tags `entry` when it is untagged and untags it otherwise, keeping `totals` up to date.
void toggle_tag(FileEntry& entry, TagTotals& totals);

// "3 tagged, 1,234,567 bytes".
std::string tag_summary(const TagTotals& totals);

// After a re-read: tags again each file of `after` whose name was tagged in `before`; a file
// the re-read no longer finds loses its tag. The totals of `after`'s tags.
TagTotals carry_tags(const std::vector<FileEntry>& before, std::vector<FileEntry>& after);

} // namespace quorel
