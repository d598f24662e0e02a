// SPDX-License-Identifier: MIT
#include "host/drives/entry_lookups.h"

#include "host/drives/dos_attributes.h"
#include "host/drives/drive_view.h"
#include "host/drives/helper_threads.h"

#include <fcntl.h>

#include <algorithm>
#include <system_error>
#include <thread>

namespace quorel {
namespace {

// Below this many entries a run is looked up by the calling thread alone: starting a thread
// costs about as much as a few dozen lookups.
constexpr std::size_t entries_per_thread = 256;
constexpr unsigned most_threads = 4;

void look_up(const LookupPlace& place, const NameEntry& e, EntryLookup& out) {
    out = EntryLookup{};
    struct stat info;
    if (::fstatat(place.dir_fd, e.host.data(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    out.link = S_ISLNK(info.st_mode);
    if (out.link && ::fstatat(place.dir_fd, e.host.data(), &info, 0) != 0)
        return; // a broken link
    out.found = true;
    out.mode = info.st_mode;
    out.device = info.st_dev;
    out.inode = info.st_ino;
    out.size = info.st_size;
    out.modified = info.st_mtim;
    if (!place.stored_bits)
        return;
    const auto at = read_stored_bits_at(place.dir_fd, e.host.data(), out.link);
    out.stored = at ? *at : read_stored_bits(entry_path_at(place.dir_fd, *place.directory, e.host), out.link);
}

} // namespace

struct stat EntryLookup::info() const {
    struct stat out {};
    out.st_mode = mode;
    out.st_dev = device;
    out.st_ino = inode;
    out.st_size = size;
    out.st_mtim = modified;
    return out;
}

void look_up_entries(const LookupPlace& place, const NameTable& table, std::size_t first, std::size_t count,
                     const std::function<bool(const NameEntry&)>& wanted, std::vector<EntryLookup>& out) {
    out.assign(count, EntryLookup{});
    const auto share = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k)
            if (wanted(table.entries[first + k]))
                look_up(place, table.entries[first + k], out[k]);
    };
    static const unsigned cores = usable_cores(); // asked once
    const auto threads = static_cast<unsigned>(
        std::min<std::size_t>({most_threads, cores, std::max<std::size_t>(1, count / entries_per_thread)}));
    std::vector<std::thread> helpers;
    const std::size_t step = (count + threads - 1) / threads;
    std::size_t unshared = count; // where the shares no thread could be had for begin
    {
        SignalsBlocked blocked;
        for (unsigned t = 1; t < threads; ++t) {
            const std::size_t from = std::min(count, t * step), to = std::min(count, from + step);
            try {
                helpers.emplace_back(share, from, to);
            } catch (const std::system_error&) {
                unshared = from;
                break;
            }
        }
    }
    // This thread's own share and those left over are looked up with its signals open.
    share(0, std::min(count, step));
    share(unshared, count);
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace quorel
