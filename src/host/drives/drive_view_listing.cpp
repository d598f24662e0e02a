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
#include <string_view>

namespace quorel {
namespace {

// What one directory's entries say, before DOS names are given. The names of every entry are
// kept only when the directory has subdirectories (their aliases are counted over all names),
// and then where the directory's entries already lie when one read gave them all.
struct RawNames {
    std::string directory_text;                // the subdirectories' names, one after another
    std::vector<std::pair<std::uint32_t, std::uint32_t>> directories;
    std::vector<std::uint64_t> inodes;         // the subdirectories' inode numbers
    std::vector<std::string_view> all;         // every name but "." and ".."
    std::string all_text;                      // where `all` points when the entries took more reads
    // Room kept from one directory to the next, so a small one costs no allocation here.
    std::vector<std::uint32_t> order;
    std::vector<std::string> shown, sorted_shown;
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
    raw.inodes.clear();
    raw.all.clear();
    int reads = 0;
    ssize_t last_got = 0;
    how.self_inode = 0;
    const bool read = for_each_entry(fd, how, reads, last_got, [&](const dirent64& d) {
        const char* name = d.d_name;
        // A leading dot hides a directory; a link to one is not part of the drive.
        if (name[0] == '.') return;
        bool directory = d.d_type == DT_DIR;
        if (d.d_type == DT_UNKNOWN) {
            struct stat st;
            directory = ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        if (!directory) return;
        const std::size_t length = std::strlen(name);
        raw.inodes.push_back(d.d_ino);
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
    // Read once more from the start, keeping every name this time.
    if (::lseek(fd, 0, SEEK_SET) != 0) return false;
    raw.all_text.clear();
    std::vector<std::pair<std::size_t, std::size_t>> places;
    if (!for_each_entry(fd, how, reads, last_got, [&](const dirent64& d) {
            const std::size_t length = std::strlen(d.d_name);
            places.emplace_back(raw.all_text.size(), length);
            raw.all_text.append(d.d_name, length);
        }))
        return false;
    for (const auto& [at, length] : places) raw.all.emplace_back(raw.all_text.data() + at, length);
    return true;
}

// Whether each subdirectory keeps its own name upper-cased: a valid 8.3 name that no other
// name of the directory equals but for case.
bool plain_names_only(RawNames& raw) {
    std::vector<std::string>& shown = raw.sorted_shown;
    shown.clear();
    for (std::size_t k = 0; k < raw.directories.size(); ++k) {
        if (!is_dos_name(raw.directory(k))) return false;
        shown.push_back(dos_upper(raw.directory(k)));
    }
    std::sort(shown.begin(), shown.end());
    if (std::adjacent_find(shown.begin(), shown.end()) != shown.end()) return false;
    std::vector<int>& seen = raw.seen;
    seen.assign(shown.size(), 0);
    char upper[13];
    for (const std::string_view name : raw.all) {
        if (name.size() > 12) continue;
        for (std::size_t k = 0; k < name.size(); ++k)
            upper[k] = (name[k] >= 'a' && name[k] <= 'z') ? static_cast<char>(name[k] - 'a' + 'A') : name[k];
        const std::string_view key(upper, name.size());
        const auto it = std::lower_bound(shown.begin(), shown.end(), key);
        if (it == shown.end() || *it != key || !is_dos_name(name)) continue;
        if (++seen[static_cast<std::size_t>(it - shown.begin())] > 1) return false;
    }
    return true;
}

} // namespace

bool read_listing(int fd, Listing& out) {
    ListingRead how;
    return read_listing(fd, out, how);
}

// Past this many names, what a directory's reading took is not kept for the next one.
constexpr std::size_t wide_listing = 512;

bool read_listing(int fd, Listing& out, ListingRead& how) {
    thread_local RawNames raw;
    out = Listing{};
    how.was_wide = false;
    struct GiveBackWhenWide {
        RawNames& raw;
        ListingRead& how;
        ~GiveBackWhenWide() {
            if (raw.all.capacity() + raw.directories.capacity() > wide_listing) {
                raw = RawNames{};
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
    std::vector<std::string>& shown = raw.shown;
    shown.resize(raw.directories.size());
    if (plain_names_only(raw)) {
        for (std::size_t k = 0; k < shown.size(); ++k) shown[k] = dos_upper(raw.directory(k));
    } else {
        // Aliases are counted over every name of the directory in host-name order.
        std::sort(raw.all.begin(), raw.all.end());
        const std::vector<ShortName> all_shown = dos_names_for(raw.all);
        for (std::size_t k = 0; k < shown.size(); ++k) {
            const auto at = std::lower_bound(raw.all.begin(), raw.all.end(), raw.directory(k));
            shown[k] = all_shown[static_cast<std::size_t>(at - raw.all.begin())].view();
        }
    }
    out.subdirectories.reserve(order.size());
    for (std::uint32_t k : order) {
        const std::string_view host = raw.directory(k);
        Subdirectory s;
        s.inode = raw.inodes[k];
        s.host_at = static_cast<std::uint32_t>(out.text.size());
        s.host_length = static_cast<std::uint32_t>(host.size());
        out.text.append(host);
        const std::size_t n = std::min(shown[k].size(), sizeof s.dos - 1);
        std::memcpy(s.dos, shown[k].data(), n);
        out.subdirectories.push_back(s);
    }
    return true;
}

} // namespace quorel
