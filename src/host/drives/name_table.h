// SPDX-License-Identifier: MIT
// The names of one host directory as DOS sees them, read once and kept while the directory
// is unchanged.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorel {

// 32 bytes and the host name: a directory of a million files costs tens of megabytes.
struct NameEntry {
    std::string_view host;  // the name on the host, followed by a NUL where it lies
    char dos[13]{};         // the 8.3 name DOS shows, or the alias
    unsigned char type = 0; // d_type (DT_UNKNOWN when the file system does not say)
};
static_assert(sizeof(NameEntry) == 32);

struct NameTable {
    std::vector<NameEntry> entries; // in host-name byte order, "." and ".." left out
    // Where a read table's host names lie, one block per read of the directory's entries.
    std::vector<std::unique_ptr<char[]>> text;
};

// Reads the directory open at `dir_fd` from its start (the descriptor stays open, its position
// at the end). Nothing when it cannot be read.
std::shared_ptr<const NameTable> read_name_table(int dir_fd);

// The entry `typed` names: the host name exactly, else the DOS name or alias without regard
// to case, else the host name without regard to case. Nothing when the directory has none.
const NameEntry* find_name(const NameTable& table, std::string_view typed);

// The tables of recently read directories, by host path, checked against the directory's
// change times when asked to.
class NameCache {
public:
    explicit NameCache(std::size_t capacity = 64) : capacity_(capacity) {}
    // A table is kept only when its directory last changed at least this long before it was
    // read: a file system's clock may not show a second change within the same tick.
    void set_settle_time(std::int64_t nanoseconds) { settle_ns_ = nanoseconds; }
    // The kept table of `path` without looking at the directory; nothing when none is kept.
    std::shared_ptr<const NameTable> kept(const std::string& path);
    // The table of `path` as the directory is now: the kept one when `info` (the directory's
    // stat, just taken) shows it unchanged, else read anew, from `dir_fd` when given (open on
    // that directory and not read yet) or by opening `path`. Nothing when it cannot be read.
    std::shared_ptr<const NameTable> table(const std::string& path, const struct stat& info, int dir_fd = -1);
    // The kept table of `path` when `info` shows the directory unchanged; nothing otherwise
    // (nothing is read).
    std::shared_ptr<const NameTable> current(const std::string& path, const struct stat& info);

private:
    struct Slot {
        std::string path;
        dev_t dev;
        ino_t ino;
        std::int64_t mtime_ns, ctime_ns;
        std::shared_ptr<const NameTable> table;
    };
    void keep(const std::string& path, const struct stat& info, std::shared_ptr<const NameTable> table);
    void drop(std::list<Slot>::iterator slot);
    std::size_t capacity_;
    std::int64_t settle_ns_ = 200'000'000;
    std::list<Slot> slots_; // most recently used first
    std::unordered_map<std::string, std::list<Slot>::iterator> by_path_;
};

} // namespace quorel
