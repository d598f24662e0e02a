// SPDX-License-Identifier: MIT
// The subdirectories of one host directory as the tree walk reads them: the directory's
// entries read once, only those the entry's kind shows to be directories kept (no link, no
// dot name), with the DOS names find would give them (aliases counted over every name).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace quorel {

// One subdirectory: its host name's place in the listing's names, and its DOS name.
struct Subdirectory {
    std::uint32_t host_at = 0;
    std::uint32_t host_length = 0;
    char dos[13]{};
};

// The subdirectories of one directory in find's order (host-name byte order), in one
// allocation: their count, the records, then their host names one after another, each closed
// by a NUL. A walk holds one for each directory it has read and not left yet, so it costs no
// more than that.
struct Listing {
    std::unique_ptr<std::byte[]> block;
    std::uint32_t size() const {
        std::uint32_t count = 0;
        if (block) std::memcpy(&count, block.get(), sizeof count);
        return count;
    }
    bool empty() const { return size() == 0; }
    const Subdirectory& operator[](std::uint32_t k) const;
    const char* host(const Subdirectory& s) const; // NUL-ended
};

// How a directory is read on file systems that fill each read as far as the buffer allows.
struct ListingRead {
    // A read that leaves room for the longest entry ends the directory: no second read.
    bool one_short_read_ends = false;
    // Set to the inode number the directory's "." entry gives (0 when none was read).
    std::uint64_t self_inode = 0;
    // Set when the directory held so many names that what reading it took was given back
    // (to the allocator: the caller may hand it on to the system).
    bool was_wide = false;
};

// Reads the directory open at `fd` from its current place into `out`; false when it cannot be
// read (`out` is then empty).
bool read_listing(int fd, Listing& out);
bool read_listing(int fd, Listing& out, ListingRead& how);

} // namespace quorel
