// SPDX-License-Identifier: MIT
// What a listing asks the file system of each entry (its status, through a link when it is
// one, and its stored bits), asked beneath the directory's descriptor for a run of entries at
// a time, spread over a few threads: the kernel's lookups are most of a long listing's time.
#pragma once

#include "host/drives/name_table.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorel {

// Only what a listing uses of the status, so a run of lookups stays small beside the listing.
struct EntryLookup {
    bool found = false; // false: not asked for, gone meanwhile, or a link to nothing
    bool link = false;  // the status is then the link's target's
    std::uint8_t stored = 0;
    mode_t mode = 0;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
    // The status as a struct stat, holding only these fields.
    struct stat info() const;
};

// Where the lookups are made: the directory open at `dir_fd` (whose host path is
// `directory`, for a kernel that reads no attribute beneath a descriptor), and whether the
// drive keeps stored bits.
struct LookupPlace {
    int dir_fd = -1;
    const std::string* directory = nullptr;
    bool stored_bits = false;
};

// Looks up the entries first .. first + count - 1 of `table` for which `wanted` holds into
// `out` (resized to `count`, one slot per entry); the others are left not found. `wanted`
// must be safe to call from several threads at once.
void look_up_entries(const LookupPlace& place, const NameTable& table, std::size_t first, std::size_t count,
                     const std::function<bool(const NameEntry&)>& wanted, std::vector<EntryLookup>& out);

} // namespace quorel
