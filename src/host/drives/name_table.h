// The names of one host directory as DOS sees them, read once and kept while the directory
// is unchanged.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorel {

struct NameEntry {
    std::string host;       // the name on the host
    std::string dos;        // the 8.3 name DOS shows, or the alias
    unsigned char type = 0; // d_type (DT_UNKNOWN when the file system does not say)
};

struct NameTable {
    std::vector<NameEntry> entries; // in host-name byte order, "." and ".." left out
};

// Reads the directory open at `dir_fd` (which it leaves open). Nothing when it cannot be read.
std::shared_ptr<const NameTable> read_name_table(int dir_fd);

// The entry `typed` names: the host name exactly, else the DOS name or alias without regard
// to case, else the host name without regard to case. Nothing when the directory has none.
const NameEntry* find_name(const NameTable& table, std::string_view typed);

// The tables of recently read directories, checked against the directory's change times.
class NameCache {
public:
    explicit NameCache(std::size_t capacity = 64) : capacity_(capacity) {}
    // The table of the directory open at `dir_fd`; nothing when it cannot be read.
    std::shared_ptr<const NameTable> table(int dir_fd);
    void forget_all() { slots_.clear(); }

private:
    struct Slot {
        dev_t dev;
        ino_t ino;
        std::int64_t mtime_ns, ctime_ns;
        std::shared_ptr<const NameTable> table;
    };
    std::size_t capacity_;
    std::list<Slot> slots_; // most recently used first
};

} // namespace quorel
