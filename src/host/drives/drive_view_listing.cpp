// SPDX-License-Identifier: MIT
#include "host/drives/drive_view_listing.h"

#include "host/drives/dos_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace quorel {
namespace {

// What one directory's entries say, before DOS names are given. The names of every entry are
// kept only when the directory has subdirectories (their aliases are counted over all names),
// and then where the directory's entries already lie when one read gave them all.
struct RawNames {
    std::string directory_text;                // the subdirectories' names, one after another
    std::vector<std::pair<std::uint32_t, std::uint32_t>> directories;
    std::vector<std::string_view> all;         // every name but "." and ".."
    std::string all_text;                      // where `all` points when the entries took more reads
    // How many names the first read met, and at most how many bytes they take with a NUL each.
    std::size_t entries = 0, entries_text = 0;
    // Room kept from one directory to the next, so a small one costs no allocation here.
    std::vector<std::uint32_t> order;
    std::vector<ShortName> sorted_shown, all_shown;
    std::vector<int> seen;
    std::string_view directory(std::size_t k) const {
        return {directory_text.data() + directories[k].first, directories[k].second};
    }
};

bool is_dot_or_dot_dot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

constexpr std::size_t entries_buffer_size = 32 * 1024;
// The room the longest entry takes: its header, 255 bytes of name and the closing zero,
// rounded up to eight bytes.
constexpr std::size_t longest_entry = (offsetof(dirent64, d_name) + 256 + 7) / 8 * 8;

char* entries_buffer() {
    thread_local std::unique_ptr<char[]> buffer(new char[entries_buffer_size]);
    return buffer.get();
}

// Calls `each(entry)` for the entries of the directory open at `fd` from its current place;
// false when it cannot be read. `reads` counts the reads that returned entries.
template <typename Each>
bool for_each_entry(int fd, ListingRead& how, int& reads, ssize_t& last_got, Each each) {
    char* buffer = entries_buffer();
    reads = 0;
    for (;;) {
        const ssize_t got = ::getdents64(fd, buffer, entries_buffer_size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        ++reads;
        last_got = got;
        for (ssize_t at = 0; at < got;) {
            const auto* d = reinterpret_cast<const dirent64*>(buffer + at);
            at += d->d_reclen;
            if (!is_dot_or_dot_dot(d->d_name)) each(*d);
            else if (d->d_name[1] == '\0') how.self_inode = d->d_ino;
        }
        if (how.one_short_read_ends && entries_buffer_size - static_cast<std::size_t>(got) >= longest_entry)
            return true;
    }
}

bool read_raw_names(int fd, RawNames& raw, ListingRead& how) {
    raw.directory_text.clear();
    raw.directories.clear();
    raw.all.clear();
    raw.entries = raw.entries_text = 0;
    int reads = 0;
    ssize_t last_got = 0;
    how.self_inode = 0;
    const bool read = for_each_entry(fd, how, reads, last_got, [&](const dirent64& d) {
        const char* name = d.d_name;
        ++raw.entries;
        raw.entries_text += d.d_reclen - offsetof(dirent64, d_name); // the name, its NUL and padding
        // A leading dot hides a directory; a link to one is not part of the drive.
        if (name[0] == '.') return;
        bool directory = d.d_type == DT_DIR;
        if (d.d_type == DT_UNKNOWN) {
            struct stat st;
            directory = ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        if (!directory) return;
        const std::size_t length = std::strlen(name);
        raw.directories.emplace_back(static_cast<std::uint32_t>(raw.directory_text.size()),
                                     static_cast<std::uint32_t>(length));
        raw.directory_text.append(name, length);
    });
    if (!read) return false;
    if (raw.directories.empty()) return true;
    if (reads == 1) { // the entries still lie in the buffer
        const char* buffer = entries_buffer();
        for (ssize_t at = 0; at < last_got;) {
            const auto* d = reinterpret_cast<const dirent64*>(buffer + at);
            at += d->d_reclen;
            if (!is_dot_or_dot_dot(d->d_name)) raw.all.emplace_back(d->d_name);
        }
        return true;
    }
    // Read once more from the start, keeping every name this time, each closed by a NUL (no
    // name holds one), in room made once for as many as the first read met.
    if (::lseek(fd, 0, SEEK_SET) != 0) return false;
    raw.all_text.clear();
    raw.all_text.reserve(raw.entries_text);
    if (!for_each_entry(fd, how, reads, last_got, [&](const dirent64& d) {
            raw.all_text.append(d.d_name, std::strlen(d.d_name) + 1);
        }))
        return false;
    raw.all.reserve(raw.entries);
    for (std::size_t at = 0; at < raw.all_text.size();) {
        const std::string_view name(raw.all_text.data() + at);
        raw.all.push_back(name);
        at += name.size() + 1;
    }
    return true;
}

// Whether each subdirectory keeps its own name upper-cased: a valid 8.3 name that no other
// name of the directory equals but for case.
bool plain_names_only(RawNames& raw) {
    std::vector<ShortName>& shown = raw.sorted_shown;
    shown.clear();
    for (std::size_t k = 0; k < raw.directories.size(); ++k) {
        if (!is_dos_name(raw.directory(k))) return false;
        put_dos_upper(shown.emplace_back(), raw.directory(k));
    }
    const auto by_name = [](const ShortName& a, const ShortName& b) { return a.view() < b.view(); };
    const auto same_name = [](const ShortName& a, const ShortName& b) { return a.view() == b.view(); };
    std::sort(shown.begin(), shown.end(), by_name);
    if (std::adjacent_find(shown.begin(), shown.end(), same_name) != shown.end()) return false;
    std::vector<int>& seen = raw.seen;
    seen.assign(shown.size(), 0);
    ShortName upper;
    for (const std::string_view name : raw.all) {
        if (name.size() > 12) continue;
        put_dos_upper(upper, name);
        const std::string_view key = upper.view();
        const auto it = std::lower_bound(shown.begin(), shown.end(), key,
                                         [](const ShortName& a, std::string_view b) { return a.view() < b; });
        if (it == shown.end() || it->view() != key || !is_dos_name(name)) continue;
        if (++seen[static_cast<std::size_t>(it - shown.begin())] > 1) return false;
    }
    return true;
}

} // namespace

bool read_listing(int fd, Listing& out) {
    ListingRead how;
    return read_listing(fd, out, how);
}

static_assert(sizeof(ShortName::text) == sizeof(Subdirectory::dos));

// The records of a listing start past its count, where a record may lie.
constexpr std::size_t records_at = alignof(Subdirectory) > sizeof(std::uint32_t) ? alignof(Subdirectory) : sizeof(std::uint32_t);

// Past this many names, what a directory's reading took is not kept for the next one.
constexpr std::size_t wide_listing = 128;

bool read_listing(int fd, Listing& out, ListingRead& how) {
    thread_local RawNames raw;
    out = Listing{};
    how.was_wide = false;
    struct GiveBackWhenWide {
        RawNames& raw;
        ListingRead& how;
        ~GiveBackWhenWide() {
            if (raw.all.capacity() + raw.directories.capacity() > wide_listing) {
                // Made anew, not assigned an empty one: a string so assigned keeps its room.
                std::destroy_at(&raw);
                std::construct_at(&raw);
                how.was_wide = true;
            }
        }
    } give_back{raw, how};
    if (!read_raw_names(fd, raw, how)) return false;
    if (raw.directories.empty()) return true;
    std::vector<std::uint32_t>& order = raw.order;
    order.resize(raw.directories.size());
    for (std::uint32_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return raw.directory(a) < raw.directory(b); });
    // Aliases are counted over every name of the directory in host-name order.
    const bool plain = plain_names_only(raw);
    std::vector<ShortName>& all_shown = raw.all_shown;
    if (!plain) {
        std::sort(raw.all.begin(), raw.all.end());
        dos_names_for(raw.all, all_shown);
    }
    std::size_t names = 0; // each closed by a NUL, so it can be opened as it lies
    for (const auto& d : raw.directories) names += d.second + 1;
    out.block.reset(new std::byte[records_at + order.size() * sizeof(Subdirectory) + names]);
    const auto count = static_cast<std::uint32_t>(order.size());
    std::memcpy(out.block.get(), &count, sizeof count);
    auto* records = reinterpret_cast<Subdirectory*>(out.block.get() + records_at);
    char* text = reinterpret_cast<char*>(records + count);
    std::uint32_t host_at = 0;
    for (std::uint32_t k : order) {
        const std::string_view host = raw.directory(k);
        Subdirectory* s = new (records++) Subdirectory{};
        s->host_at = host_at;
        s->host_length = static_cast<std::uint32_t>(host.size());
        std::memcpy(text + host_at, host.data(), host.size());
        text[host_at + host.size()] = '\0';
        host_at += s->host_length + 1;
        ShortName dos;
        if (plain) {
            put_dos_upper(dos, host);
        } else {
            const auto at = std::lower_bound(raw.all.begin(), raw.all.end(), host);
            dos = all_shown[static_cast<std::size_t>(at - raw.all.begin())];
        }
        std::memcpy(s->dos, dos.text, sizeof s->dos);
    }
    return true;
}

const Subdirectory& Listing::operator[](std::uint32_t k) const {
    return std::launder(reinterpret_cast<const Subdirectory*>(block.get() + records_at))[k];
}

const char* Listing::host(const Subdirectory& s) const {
    return reinterpret_cast<const char*>(&(*this)[0] + size()) + s.host_at;
}

} // namespace quorel
