// SPDX-License-Identifier: MIT
#include "host/drives/name_table.h"

#include "host/drives/dos_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace quorel {

namespace {

// Reads a host directory into a table pairing each host name with the name DOS shows for it, and
// keeps recently used tables by path. Entries are sorted by host name before DOS names are
// assigned, and the exact lookup relies on that order. Host names are views into blocks the table
// owns, so they are valid only as long as the table. The cache compares device, inode and change
// times before it reuses a table, except in `kept`, which trusts the path alone.
bool is_dot_or_dot_dot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

} // namespace

// Each read of the entries is packed into a block of its own, the names as "type, name, NUL";
// the entries are made once the count is known, so neither is copied as it grows.
std::shared_ptr<const NameTable> read_name_table(int dir_fd) {
    auto table = std::make_shared<NameTable>();
    constexpr std::size_t buffer_size = 64 * 1024;
    // Each thread keeps its own buffer between calls, so reads on several threads do not overwrite
    // each other.
    thread_local std::unique_ptr<char[]> buffer(new char[buffer_size]);
    std::vector<std::size_t> block_sizes;
    std::size_t count = 0;
    for (;;) {
        ssize_t got = ::getdents64(dir_fd, buffer.get(), buffer_size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return nullptr;
        if (got == 0)
            break;
        // The first pass only measures: a name takes its length plus a type byte and a NUL, so
        // "A.TXT" takes 5 + 2 = 7 bytes.
        std::size_t size = 0;
        for (ssize_t at = 0; at < got;) {
            auto* d = reinterpret_cast<const dirent64*>(buffer.get() + at);
            at += d->d_reclen;
            if (!is_dot_or_dot_dot(d->d_name))
                size += std::strlen(d->d_name) + 2;
        }
        // A read that held only "." and ".." adds neither a block nor a size, which keeps the two
        // vectors in step.
        if (size == 0)
            continue;
        auto block = std::make_unique<char[]>(size);
        char* out = block.get();
        for (ssize_t at = 0; at < got;) {
            auto* d = reinterpret_cast<const dirent64*>(buffer.get() + at);
            at += d->d_reclen;
            if (is_dot_or_dot_dot(d->d_name))
                continue;
            const std::size_t length = std::strlen(d->d_name);
            *out++ = static_cast<char>(d->d_type);
            // The NUL is copied along; the unpacking below finds the end of each name by it.
            std::memcpy(out, d->d_name, length + 1);
            out += length + 1;
            ++count;
        }
        table->text.push_back(std::move(block));
        block_sizes.push_back(size);
    }
    auto& entries = table->entries;
    entries.resize(count);
    std::size_t next = 0;
    for (std::size_t b = 0; b < block_sizes.size(); ++b) {
        const char* at = table->text[b].get();
        const char* const end = at + block_sizes[b];
        while (at < end) {
            NameEntry& e = entries[next++];
            e.type = static_cast<unsigned char>(*at++);
            e.host = std::string_view(at);
            at += e.host.size() + 1;
        }
    }
    // Only the entries move; the text their views point to stays put. Sorting first also makes the
    // aliases independent of the order in which the file system lists the names.
    std::sort(entries.begin(), entries.end(), [](const NameEntry& a, const NameEntry& b) { return a.host < b.host; });
    std::vector<std::string_view> names;
    names.reserve(entries.size());
    for (const auto& e : entries)
        names.push_back(e.host);
    const std::vector<ShortName> shown = dos_names_for(names);
    // shown[i] belongs to entries[i], because `names` was filled in the sorted order.
    for (std::size_t i = 0; i < entries.size(); ++i)
        std::memcpy(entries[i].dos, shown[i].text, sizeof entries[i].dos);
    return table;
}

const NameEntry* find_name(const NameTable& table, std::string_view typed) {
    const auto& entries = table.entries;
    auto exact = std::lower_bound(entries.begin(), entries.end(), typed,
                                  [](const NameEntry& e, std::string_view t) { return e.host < t; });
    if (exact != entries.end() && exact->host == typed)
        return &*exact;
    // All DOS names are tried before any host name without regard to case, so a DOS name late in
    // the table wins over an earlier host name that differs only in case.
    for (const auto& e : entries)
        if (equal_ignoring_case(e.dos, typed))
            return &e;
    for (const auto& e : entries)
        if (equal_ignoring_case(e.host, typed))
            return &e;
    return nullptr;
}

static std::int64_t ns(const timespec& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

std::shared_ptr<const NameTable> NameCache::kept(const std::string& path) {
    auto it = by_path_.find(path);
    if (it == by_path_.end())
        return nullptr;
    // splice relinks the node without invalidating iterators, so the one stored in by_path_ stays
    // good.
    slots_.splice(slots_.begin(), slots_, it->second);
    return it->second->table;
}

void NameCache::drop(std::list<Slot>::iterator slot) {
    // The map entry goes first, since its key is read from the slot that the next line destroys.
    by_path_.erase(slot->path);
    slots_.erase(slot);
}

void NameCache::keep(const std::string& path, const struct stat& info, std::shared_ptr<const NameTable> table) {
    // The old table goes even when the new one turns out too fresh to be kept.
    if (auto it = by_path_.find(path); it != by_path_.end())
        drop(it->second);
    std::int64_t changed = std::max(ns(info.st_mtim), ns(info.st_ctim));
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // With the default of 200 ms, a directory changed 50 ms ago is not kept and the next call
    // reads it again. A change time ahead of the clock gives a negative age and is not kept
    // either.
    if (ns(now) - changed < settle_ns_)
        return;
    slots_.push_front(Slot{path, info.st_dev, info.st_ino, ns(info.st_mtim), ns(info.st_ctim), std::move(table)});
    by_path_[path] = slots_.begin();
    if (slots_.size() > capacity_)
        drop(std::prev(slots_.end()));
}

std::shared_ptr<const NameTable> NameCache::current(const std::string& path, const struct stat& info) {
    if (auto it = by_path_.find(path); it != by_path_.end()) {
        const Slot& slot = *it->second;
        // The modification time can be set back by a program, so the status change time must match
        // as well.
        if (slot.dev == info.st_dev && slot.ino == info.st_ino && slot.mtime_ns == ns(info.st_mtim) &&
            slot.ctime_ns == ns(info.st_ctim)) {
            slots_.splice(slots_.begin(), slots_, it->second);
            return slot.table;
        }
        drop(it->second);
    }
    return nullptr;
}

std::shared_ptr<const NameTable> NameCache::table(const std::string& path, const struct stat& info, int dir_fd) {
    if (auto kept_table = current(path, info))
        return kept_table;
    std::shared_ptr<const NameTable> table;
    if (dir_fd >= 0) {
        table = read_name_table(dir_fd);
        if (table)
            keep(path, info, table);
        return table;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat opened;
    // The path may lead to another directory since `info` was taken; then nothing is read. The
    // table is kept under the stat of the opened directory, taken just before the read.
    if (::fstat(fd, &opened) == 0 && opened.st_ino == info.st_ino && opened.st_dev == info.st_dev) {
        table = read_name_table(fd);
        if (table)
            keep(path, opened, table);
    }
    ::close(fd);
    return table;
}

} // namespace quorel
