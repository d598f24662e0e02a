// SPDX-License-Identifier: MIT
#include "host/drives/dos_entries.h"

#include "host/drives/dos_attributes.h"
#include "host/drives/dos_files.h"
#include "host/drives/dos_names.h"
#include "host/drives/drive_view_walk.h"
#include "host/drives/entry_lookups.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <tuple>

namespace quorel {

namespace {

// Answers DOS directory searches and attribute calls, and remembers what was listed. A wildcard
// search reads the directory's name table once, then hands out one matching entry per call,
// looking entries up in growing runs; its state stays in a list here and the caller's record holds
// only its id. Each entry shown is also noted by device and inode, so that named_file can later
// tie a typed name to the file the user saw. Searches own their directory descriptors, which are
// closed when the search ends, is pushed out by newer ones, or this object is destroyed.
constexpr std::uint8_t search_magic = 0xD7;
constexpr std::size_t most_open_searches = 32;

// The part of a path after its last separator (and drive).
std::string_view last_part_of(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':')
        path.remove_prefix(2);
    std::size_t slash = path.find_last_of("\\/");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Hidden, system and directory entries appear only if the mask asks for them, while read-only and
// archive never keep an entry out. Attribute 0x22 (hidden, archive) passes mask 0x02 but not mask
// 0.
bool passes_mask(std::uint8_t attribute, std::uint8_t mask) {
    constexpr std::uint8_t asked_only = dos_attr::hidden | dos_attr::system | dos_attr::directory;
    return (attribute & asked_only & ~mask) == 0;
}

} // namespace

DosEntries::DosEntries(DriveView& drives, Display& display) : drives_(&drives), display_(&display) {
    // Each drive's root is probed once, and the answer stands for the whole drive. Where it is
    // false no attribute read is tried, and a change to the stored bits is refused.
    for (const auto& [drive, root] : drives_->drive_map())
        stored_bits_[drive] = keeps_extended_attributes(root);
}

DosEntries::~DosEntries() {
    for (auto& s : searches_)
        ::close(s.fd);
}

// --- find -----------------------------------------------------------------------------------

void DosEntries::fill(FindRecord& record, const Search& search, std::string_view dos_name, const struct stat& info,
                      std::uint8_t attribute) {
    // The record is wiped and its id written again on every entry, so the same record can be
    // passed to find_next over and over.
    record = FindRecord{};
    std::memcpy(record.reserved, &search.id, sizeof search.id);
    record.reserved[4] = search_magic;
    record.attribute = attribute;
    pack_dos_time(info.st_mtim.tv_sec, record.time, record.date);
    std::uint64_t size = S_ISDIR(info.st_mode) ? 0 : static_cast<std::uint64_t>(info.st_size);
    record.full_size = size;
    // DOS sizes have 32 bits: anything larger shows as 0xFFFFFFFF here, while full_size keeps the
    // true length.
    record.size = size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size);
    std::size_t n = std::min(dos_name.size(), sizeof record.name - 1);
    std::memcpy(record.name, dos_name.data(), n);
    record.name[n] = '\0';
}

bool DosEntries::next_entry(Search& search, FindRecord& record) {
    // The two dot entries come before the table: a count of 2 means "." is due, 1 means "..". The
    // count drops before any test, so an entry that is skipped is not tried again.
    while (search.dots_left > 0) {
        bool dot = search.dots_left == 2;
        --search.dots_left;
        std::string_view name = dot ? "." : "..";
        struct stat info = dot ? search.place_info.here : search.place_info.parent;
        if (!dot && !search.place_info.parent_known && ::fstatat(search.fd, "..", &info, 0) != 0)
            continue;
        if (!matches_dos_pattern(search.pattern, name))
            continue;
        // An empty host name is passed on purpose: with "." or ".." the leading dot would mark the
        // entry as hidden.
        fill(record, search, name, info, dos_attribute(info, {}, 0));
        return true;
    }
    const auto& entries = search.table->entries;
    const dev_t device = drives_->root_device(search.drive);
    const bool want_hidden = search.mask & dos_attr::hidden;
    const bool want_directories = search.mask & dos_attr::directory;
    // Rules out entries by name and directory type alone, so that they need not be looked up. A
    // dot name would come out hidden in any case. An entry whose type is unknown or a link passes
    // here and is judged on its real attributes below.
    const auto wanted = [&search, want_hidden, want_directories](const NameEntry& e) {
        if (!search.every_name && !matches_dos_pattern(search.pattern, e.dos))
            return false;
        if (e.host.front() == '.' && !want_hidden)
            return false;
        return !(e.type == DT_DIR && !want_directories);
    };
    while (search.next < entries.size()) {
        // True at the start and whenever the run is used up. With runs of 64, 256, 1024 and then
        // 4096, the second lookup happens at entry 64 and covers entries 64 to 319.
        if (search.next - search.looked_from >= search.looked.size()) {
            // Runs grow from a few entries, so a listing's first entry comes at once.
            const std::size_t count = std::min(search.run, entries.size() - search.next);
            look_up_entries(LookupPlace{search.fd, &search.directory, search.stored_bits}, *search.table,
                            search.next, count, wanted, search.looked);
            search.looked_from = search.next;
            search.run = std::min<std::size_t>(search.run * 4, 4096);
        }
        const NameEntry& e = entries[search.next];
        const EntryLookup& looked = search.looked[search.next - search.looked_from];
        // Advanced before any of the tests, so each continue moves on to the next entry;
        // note_shown therefore finds the current one at next - 1.
        ++search.next;
        if (!looked.found)
            continue; // not asked for, gone, or a broken link
        const struct stat info = looked.info();
        const bool link = looked.link;
        if (S_ISDIR(info.st_mode) && (link || info.st_dev != device))
            continue; // not part of this drive
        if (link && !drives_->link_stays_on_drive(search.drive, joined_host_path(search.directory, e.host), info))
            continue; // a file outside the drive
        if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode))
            continue;
        std::uint8_t attribute = dos_attribute(info, e.host, looked.stored);
        if (!passes_mask(attribute, search.mask))
            continue;
        fill(record, search, e.dos, info, attribute);
        note_shown(search, info);
        return true;
    }
    search.looked = {}; // the listing is done: its lookups are not kept with it
    return false;
}

int DosEntries::find_first(std::string_view pattern, std::uint8_t mask, FindRecord& record) {
    display_->present_if_due(); // a listing of many files is long work
    DirectoryPlace place;
    std::string last;
    Search search;
    // A listing: the directory comes back open for reading.
    const bool listing = has_wildcards(last_part_of(pattern));
    if (int e = drives_->resolve_parent(pattern, place, last, &search.place_info, listing ? &search.fd : nullptr))
        return e;
    if (last.empty())
        return dos_error::no_more_files;
    search.id = next_search_id_++;
    search.drive = place.drive;
    search.directory = drives_->host_path(place);
    search.mask = mask;
    search.stored_bits = stored_bits_[place.drive];

    if (!has_wildcards(last)) {
        FoundEntry found;
        // Any failure to find an exact name is reported as no more files, just as an empty listing
        // would be.
        if (drives_->find_entry(place, last, found, &search.place_info.here))
            return dos_error::no_more_files;
        std::uint8_t stored = 0;
        std::string path = drives_->host_path(place, found.host_name);
        if (search.stored_bits)
            stored = read_stored_bits(path, true);
        std::uint8_t attribute = dos_attribute(found.info, found.host_name, stored);
        if (!passes_mask(attribute, mask))
            return dos_error::no_more_files;
        fill(record, search, drives_->dos_name_of(place, found.host_name), found.info, attribute);
        return dos_error::none; // the search ends here: find_next knows no such id
    }

    search.pattern = last;
    search.every_name = matches_every_name(last);
    if (search.fd >= 0)
        search.table = drives_->names().table(search.directory, search.place_info.here, search.fd);
    // Must come before next_entry, which calls note_shown, and that finds its place by looking for
    // this very table among the kept ones.
    if (search.table)
        keep_shown(search.directory, search.table);
    if (!search.table) { // an unreadable directory ends its listing at once
        if (search.fd >= 0)
            ::close(search.fd);
        return dos_error::no_more_files;
    }
    // A drive's root has no "." or ".." entries, and elsewhere they are shown only when the mask
    // asks for directories.
    search.dots_left = (!place.parts.empty() && (mask & dos_attr::directory)) ? 2 : 0;
    if (!next_entry(search, record)) {
        ::close(search.fd);
        return dos_error::no_more_files;
    }
    // Kept only once a first entry was found. From here the list owns the descriptor, so the paths
    // above that give up have to close it themselves.
    searches_.push_front(std::move(search));
    // The 33rd open search pushes out the oldest, since a DOS program has no call to end a search
    // early. A later find_next on the one dropped reports no more files.
    if (searches_.size() > most_open_searches) {
        ::close(searches_.back().fd);
        searches_.pop_back();
    }
    return dos_error::none;
}

// Covers the current drive only. The callback lets the screen be presented during a walk that may
// take long.
int DosEntries::walk_directories(DirectoryWalk& walk) {
    const int drive = drives_->current_drive();
    return walk_drive_directories(*drives_, drive, stored_bits_[drive], walk, [this] { display_->present_if_due(); });
}

int DosEntries::find_next(FindRecord& record) {
    display_->present_if_due();
    std::uint32_t id;
    std::memcpy(&id, record.reserved, sizeof id);
    // A record that no search filled lacks the mark and ends at once, without its first bytes
    // being taken for an id.
    if (record.reserved[4] != search_magic)
        return dos_error::no_more_files;
    for (auto it = searches_.begin(); it != searches_.end(); ++it) {
        if (it->id != id)
            continue;
        // At the end the search is closed and erased, so asking again with the same record gives
        // no more files again.
        if (next_entry(*it, record))
            return dos_error::none;
        ::close(it->fd);
        searches_.erase(it);
        return dos_error::no_more_files;
    }
    return dos_error::no_more_files;
}

// --- attributes -----------------------------------------------------------------------------

int DosEntries::get_attributes(std::string_view path, std::uint8_t& attribute) {
    DirectoryPlace place;
    FoundEntry found;
    if (int e = drives_->resolve_entry(path, place, found))
        return e;
    const EntryPath host(*drives_, place, found.host_name);
    // Reads through a symbolic link, so the bits shown are those of the file it leads to.
    std::uint8_t stored = stored_bits_[place.drive] ? read_stored_bits(host.str(), true) : 0;
    attribute = dos_attribute(found.info, found.host_name, stored);
    return dos_error::none;
}

int DosEntries::set_attributes(std::string_view path, std::uint8_t attribute) {
    DirectoryPlace place;
    FoundEntry found;
    if (int e = drives_->resolve_entry(path, place, found))
        return e;
    attribute &= static_cast<std::uint8_t>(~(dos_attr::volume | dos_attr::directory)); // not settable
    const EntryPath host(*drives_, place, found.host_name);
    bool dot_name = !found.host_name.empty() && found.host_name.front() == '.';
    if (dot_name && !(attribute & dos_attr::hidden))
        return dos_error::access_denied; // a name beginning with a dot is always hidden
    std::uint8_t stored = stored_bits_[place.drive] ? read_stored_bits(host.str(), true) : 0;
    std::uint8_t wanted = attribute & stored_attribute_bits;
    // For a dot name with nothing stored, asking for hidden and archive (0x22) stores only 0x20.
    // Asking for hidden alone then changes nothing, which lets it succeed even on a drive that
    // keeps no stored bits.
    if (dot_name && !(stored & dos_attr::hidden))
        wanted &= static_cast<std::uint8_t>(~dos_attr::hidden); // hidden by its name alone
    if (wanted != stored) {
        if (!stored_bits_[place.drive])
            return dos_error::access_denied;
        if (int error = write_stored_bits(host.str(), wanted))
            return error == ENOTSUP ? dos_error::access_denied : dos_error_of(error);
    }
    mode_t mode = found.info.st_mode & 07777;
    // Setting read-only turns 0664 into 0444; clearing it turns 0444 into 0644, since only the
    // owner's write permission comes back.
    mode_t new_mode = (attribute & dos_attr::read_only) ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH))
                                                        : (mode | S_IWUSR);
    if (new_mode != mode && ::chmod(host.c_str(), new_mode) != 0)
        return dos_error_of(errno);
    return dos_error::none;
}

// --- the names shown ------------------------------------------------------------------------

void DosEntries::keep_shown(const std::string& directory, std::shared_ptr<const NameTable> table) {
    constexpr std::size_t most_kept = 8;
    // A new listing replaces the older one of the same directory, and with it the files noted
    // there. The fresh list starts with every pair at {0, 0}, which means not shown yet.
    for (auto it = shown_.begin(); it != shown_.end(); ++it) {
        if (it->directory == directory) {
            shown_.erase(it);
            break;
        }
    }
    const std::size_t count = table->entries.size();
    shown_.push_front(Shown{directory, std::move(table), std::vector<std::pair<dev_t, ino_t>>(count)});
    if (shown_.size() > most_kept)
        shown_.pop_back();
}

// Does nothing if the listing has been pushed out by eight newer ones: the search itself goes on,
// only its files are no longer noted.
void DosEntries::note_shown(const Search& search, const struct stat& info) {
    for (Shown& shown : shown_) {
        if (shown.table == search.table) {
            shown.files[search.next - 1] = {info.st_dev, info.st_ino};
            return;
        }
    }
}

// The host file behind the DOS path of an existing file (or of a file the user saw listed): the
// one its listed name stood for, else the one it names now.
std::optional<NamedFile> DosEntries::named_file(const std::string& arg) {
    DirectoryPlace place;
    std::string last;
    if (drives_->resolve_parent(arg, place, last) != dos_error::none || last.empty())
        return std::nullopt;
    const std::string directory = drives_->host_path(place);
    const NameEntry* shown = nullptr;
    struct stat listed {};
    for (const Shown& s : shown_) {
        if (s.directory == directory) {
            shown = find_name(*s.table, last);
            if (shown) {
                // The name's position in the table is also its position in files. The inode stays
                // 0 if the entry was in the table but never shown.
                std::tie(listed.st_dev, listed.st_ino) = s.files[static_cast<std::size_t>(shown - s.table->entries.data())];
            }
            break;
        }
    }
    FoundEntry found;
    // Looks for the host name that the listing stood for rather than the typed alias, which may
    // mean another file by now. The id is the one noted at listing time if there is one, so a file
    // replaced since then does not match it.
    if (drives_->find_entry(place, shown ? shown->host : last, found) == dos_error::none)
        return NamedFile{arg, drives_->host_path(place, found.host_name),
                         file_id_of(listed.st_ino != 0 ? listed : found.info)};
    if (shown) // listed, and gone since: nothing else may be sent under its name
        return NamedFile{arg, drives_->host_path(place, shown->host), {}};
    return std::nullopt;
}

} // namespace quorel
