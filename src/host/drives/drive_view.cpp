// SPDX-License-Identifier: MIT
#include "host/drives/drive_view.h"

#include "host/drives/dos_names.h"
#include "platform/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace quorel {

// Drops slashes at the end but keeps at least one character, so "/srv/dos//" becomes "/srv/dos"
// and "//" becomes "/". holds() needs a root in this form, since it expects the slash right after
// the root's last character.
static std::string trimmed_root(std::string_view dir) {
    std::string out(dir);
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

// Reads items of the form LETTER=/DIRECTORY between semicolons into drive numbers (A is 0) and
// directories. The first bad item ends the parse with nullopt, and the reason goes to `error` when
// that is not null.
std::optional<std::map<int, std::string>> parse_drive_map(std::string_view map_text, std::string* error) {
    auto fail = [error](std::string why) -> std::optional<std::map<int, std::string>> {
        if (error)
            *error = "QUOREL_DRIVES: " + why;
        return std::nullopt;
    };
    std::map<int, std::string> drives;
    std::size_t at = 0;
    // After the last item `at` becomes size + 1, which ends the loop. Empty items are skipped, so
    // "C=/a;;D=/b;" gives two drives and a closing semicolon does no harm.
    while (at <= map_text.size()) {
        std::size_t end = map_text.find(';', at);
        if (end == std::string_view::npos)
            end = map_text.size();
        std::string_view item = map_text.substr(at, end - at);
        at = end + 1;
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ')
            item.remove_suffix(1);
        if (item.empty())
            continue;
        char letter = item[0];
        if (letter >= 'a' && letter <= 'z')
            letter = static_cast<char>(letter - 'a' + 'A');
        // The size is tested first: it makes item[1] readable here and leaves at least one
        // character for dir.front() below.
        if (item.size() < 3 || letter < 'A' || letter > 'Z' || item[1] != '=')
            return fail(std::string(1, '"').append(item).append("\" is not of the form LETTER=/DIRECTORY"));
        std::string_view dir = item.substr(2);
        if (dir.front() != '/')
            return fail("the directory of drive " + std::string(1, letter) + ": must be an absolute path");
        // emplace keeps the entry already there and reports false, so "c=/a;C=/b" is refused
        // instead of one directory silently winning.
        if (!drives.emplace(letter - 'A', trimmed_root(dir)).second)
            return fail("drive " + std::string(1, letter) + ": is mapped twice");
    }
    // Text without a single item maps drive C (2) to the whole host tree.
    if (drives.empty())
        drives.emplace(2, "/");
    return drives;
}

std::string format_drive_map(const std::map<int, std::string>& drives) {
    std::string out;
    for (const auto& [drive, dir] : drives) {
        if (!out.empty())
            out += ';';
        out += static_cast<char>('A' + drive);
        out += '=';
        out += dir;
    }
    return out;
}

// Roots and the working directory both pass through here, so links in either are resolved before
// holds() compares them as text. A directory realpath cannot resolve, such as a missing one, keeps
// its given spelling without the trailing slashes.
static std::string canonical(const std::string& dir) {
    char buffer[PATH_MAX];
    if (::realpath(dir.c_str(), buffer))
        return buffer;
    return trimmed_root(dir);
}

// Compares text, not directories, so both paths must be canonical. The slash after the prefix
// keeps "/srv/dos2" out of root "/srv/dos"; "/" is answered first because in "/srv" no second
// slash follows it.
static bool holds(const std::string& root, const std::string& dir) {
    if (root == "/")
        return true;
    return dir == root || (dir.size() > root.size() && dir.compare(0, root.size(), root) == 0 &&
                           dir[root.size()] == '/');
}

// Opens the drives first, then derives the current drive and directory from the working directory.
// A refused root or a working directory on no drive sets error_ and returns early, before any
// current directory is worked out.
DriveView::DriveView(const std::map<int, std::string>& drives, const std::string& working_directory) {
    for (const auto& [drive, dir] : drives) {
        if (drive < 0 || drive > 25)
            continue;
        Drive d;
        d.root = canonical(dir);
        // The drivers are told the drives as "C=/ROOT;D=/ROOT": a root holding ';' or '=' would
        // read back as other drives, so it is refused rather than passed on wrongly.
        if (d.root.find_first_of(";=") != std::string::npos) {
            error_ = "QUOREL_DRIVES: drive " + std::string(1, static_cast<char>('A' + drive)) + ": is \"" + d.root +
                     "\", whose path holds ';' or '=', which the drivers would take for more drives; "
                     "map it to a directory whose path has neither";
            return;
        }
        // A root that cannot be examined or opened still becomes a drive; its root_fd is then
        // negative, open_beneath() fails, and paths on it end in path_not_found.
        struct stat st;
        if (::stat(d.root.c_str(), &st) == 0)
            d.device = st.st_dev;
        d.root_fd = ::open(d.root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        d.current.drive = drive;
        drives_.emplace(drive, std::move(d));
    }
    std::string work = canonical(working_directory);
    std::size_t best = 0;
    for (const auto& [drive, d] : drives_) {
        // The longest root wins: with C=/ and D=/srv/dos, a start in /srv/dos/work lands on D. Two
        // drives with the same root leave the lower letter current, because the comparison is
        // strict.
        if (holds(d.root, work) && (current_ < 0 || d.root.size() > best)) {
            current_ = drive;
            best = d.root.size();
        }
    }
    if (current_ < 0) {
        error_ = "the working directory " + work + " is on no drive of QUOREL_DRIVES (" +
                 format_drive_map(drive_map()) + ")";
        return;
    }
    Drive& d = drives_.at(current_);
    // What follows the root becomes the current directory's parts: root "/srv" and work "/srv/a/b"
    // leave "/a/b", hence "a" and "b".
    std::string_view rest = std::string_view(work).substr(d.root == "/" ? 0 : d.root.size());
    while (!rest.empty()) {
        while (!rest.empty() && rest.front() == '/')
            rest.remove_prefix(1);
        std::size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        if (!part.empty())
            d.current.parts.emplace_back(part);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    }
    // This reads directories through root_fd and drives_, so it has to come after the drives are
    // filled in.
    d.current_dos = dos_form(d.current);
}

DriveView::~DriveView() {
    for (auto& [drive, d] : drives_)
        if (d.root_fd >= 0)
            ::close(d.root_fd);
}

const std::map<int, std::string> DriveView::drive_map() const {
    std::map<int, std::string> out;
    for (const auto& [drive, d] : drives_)
        out.emplace(drive, d.root);
    return out;
}

// Builds text without touching the file system; the result may exceed PATH_MAX in a deep tree. The
// slash test keeps root "/" from giving "//srv". An unmapped drive makes at() throw.
std::string DriveView::host_path(const DirectoryPlace& place) const {
    std::string out = drives_.at(place.drive).root;
    for (const auto& part : place.parts) {
        if (out.back() != '/')
            out += '/';
        out += part;
    }
    return out;
}

std::string DriveView::host_path(const DirectoryPlace& place, std::string_view name) const {
    return name.empty() ? host_path(place) : joined_host_path(host_path(place), name);
}

// PATH_MAX counts the closing NUL, so a path of that many characters is already too long for a
// system call. Such a path is replaced by one through a descriptor of the directory, and the
// descriptor stays open as long as this object because the path works no longer than that. If the
// directory cannot be opened, the long path stays.
EntryPath::EntryPath(DriveView& drives, const DirectoryPlace& place, std::string_view name)
    : path_(drives.host_path(place, name)) {
    if (path_.size() < PATH_MAX)
        return;
    dir_fd_ = drives.open_place(place);
    if (dir_fd_ >= 0)
        path_ = entry_path_at(dir_fd_, {}, name);
}

EntryPath::~EntryPath() {
    if (dir_fd_ >= 0)
        ::close(dir_fd_);
}

// Prefers the plain path when directory, slash, name and NUL fit in PATH_MAX. Otherwise, or with
// an empty `directory`, the path goes through `dir_fd`, for example "/proc/self/fd/7/RUN.EXE", and
// the caller must keep that descriptor open while using it.
std::string entry_path_at(int dir_fd, const std::string& directory, std::string_view name) {
    if (!directory.empty() && directory.size() + 1 + name.size() < PATH_MAX)
        return joined_host_path(directory, name);
    return joined_host_path("/proc/self/fd/" + std::to_string(dir_fd), name);
}

std::string joined_host_path(std::string_view directory, std::string_view name) {
    std::string out(directory);
    if (out.empty() || out.back() != '/')
        out += '/';
    out += name;
    return out;
}

// Works on the text alone and checks no directory. "d:games\run.exe" gives drive 3, not absolute,
// with parts "games" and "run.exe"; without a letter the current drive is used. The parts are
// views into `path`, so its characters must outlive them.
int DriveView::split(std::string_view path, int& drive, bool& absolute, std::vector<std::string_view>& parts) const {
    drive = current_;
    if (path.size() >= 2 && path[1] == ':') {
        char letter = path[0];
        if (letter >= 'a' && letter <= 'z')
            letter = static_cast<char>(letter - 'a' + 'A');
        if (letter < 'A' || letter > 'Z')
            return dos_error::path_not_found;
        drive = letter - 'A';
        path.remove_prefix(2);
    }
    if (!drive_exists(drive))
        return dos_error::invalid_drive;
    absolute = !path.empty() && (path.front() == '\\' || path.front() == '/');
    parts.clear();
    std::size_t at = 0;
    while (at < path.size()) {
        std::size_t end = path.find_first_of("\\/", at);
        if (end == std::string_view::npos)
            end = path.size();
        // Doubled or trailing separators produce no empty part.
        if (end > at)
            parts.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return dos_error::none;
}

// The directory of `place` is reached through descriptors, so the entry is found at any depth.
int DriveView::find_entry(const DirectoryPlace& place, std::string_view typed, FoundEntry& found,
                          const struct stat* place_info) {
    // A slash would let fstatat step into another directory, and a NUL would cut the name short
    // when it is passed as a C string.
    if (typed.empty() || typed.find('/') != std::string_view::npos || typed.find('\0') != std::string_view::npos)
        return dos_error::file_not_found;
    const int dir_fd = open_beneath(place, false);
    if (dir_fd < 0)
        return dos_error::path_not_found;
    const int result = find_entry_at(place, dir_fd, typed, found, place_info);
    ::close(dir_fd);
    return result;
}

// Finds `typed` in the open directory, first as an exact host name, then through the name table.
// `dir_fd` stays the caller's to close, `place_info` if given must describe that same directory,
// and `found` is written on success alone.
int DriveView::find_entry_at(const DirectoryPlace& place, int dir_fd, std::string_view typed, FoundEntry& found,
                             const struct stat* place_info) {
    struct stat dir_info;
    if (!place_info) {
        if (::fstat(dir_fd, &dir_info) != 0 || !S_ISDIR(dir_info.st_mode))
            return dos_error::path_not_found;
        place_info = &dir_info;
    }
    // The exact host name wins over every other match, so when it is there the directory's
    // names need not be read (a directory of a million files opens its one file at once). A
    // directory whose names cannot be read still opens by the exact host name.
    std::string name(typed);
    struct stat st;
    // "." and ".." exist in any directory and would match at once, so they are left to the table.
    // Links are not followed here, because they have their own check below.
    const bool named_exactly =
        typed != "." && typed != ".." && ::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!named_exactly) {
        if (auto table = table_at(host_path(place), *place_info, dir_fd)) {
            const NameEntry* entry = find_name(*table, typed);
            if (!entry)
                return dos_error::file_not_found;
            name = entry->host;
        }
        // The name may have come from the table, so its own stat is taken now; an entry that has
        // gone since the names were read ends as file_not_found.
        if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return dos_error::file_not_found;
    }
    // The second fstatat follows the link and overwrites `st`, so `found.info` describes the
    // target file while `host_name` remains the link's own name.
    if (S_ISLNK(st.st_mode)) {
        // A link to a file of the drive is the file; a link to a directory or out of the drive
        // is not part of the drive.
        if (::fstatat(dir_fd, name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode) ||
            !link_stays_on_drive(place.drive, host_path(place, name), st))
            return dos_error::file_not_found;
    } else if (S_ISDIR(st.st_mode)) {
        // A directory on another device is a mount point. open_directory_beneath() would refuse to
        // enter it, so it is not found here either.
        if (st.st_dev != drives_.at(place.drive).device)
            return dos_error::file_not_found;
    } else if (!S_ISREG(st.st_mode)) {
        return dos_error::file_not_found;
    }
    found.host_name = std::move(name);
    found.info = st;
    found.is_directory = S_ISDIR(st.st_mode);
    return dos_error::none;
}

std::shared_ptr<const NameTable> DriveView::table_at(const std::string& dir, const struct stat& info, int dir_fd) {
    if (auto kept = cache_.current(dir, info))
        return kept;
    // `dir_fd` may have been opened with O_PATH, which cannot list entries, so "." is opened again
    // for reading. Null means the directory cannot be read, and find_entry_at() then goes by the
    // typed name.
    const int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    auto table = cache_.table(dir, info, fd);
    ::close(fd);
    return table;
}

// Both tests are needed: a file outside the root can share the drive's device, and only the
// resolved path shows that. A link realpath cannot resolve counts as off the drive.
bool DriveView::link_stays_on_drive(int drive, const std::string& link_path, const struct stat& target) const {
    const Drive& d = drives_.at(drive);
    if (target.st_dev != d.device)
        return false;
    char resolved[PATH_MAX];
    return ::realpath(link_path.c_str(), resolved) && holds(d.root, resolved);
}

// Each part is looked up in the directory's kept names without asking the file system; one
// open at the end, which refuses links, other mounts and anything above the root, shows that
// the path still holds. When it does not (or a name is not kept), every part is checked.
int DriveView::walk(int drive, bool absolute, const std::vector<std::string_view>& parts, std::size_t count,
                    DirectoryPlace& place, PlaceInfo& info, int* dir_fd) {
    info.parent_known = false;
    // walk_kept() may stop halfway and leave `place` partly filled; walk_checked() sets it anew,
    // so nothing of the failed attempt remains.
    if (walk_kept(drive, absolute, parts, count, place)) {
        // Reading access is requested only if the caller wants the descriptor, which then becomes
        // the caller's to close.
        int fd = open_beneath(place, dir_fd != nullptr);
        if (fd >= 0) {
            if (::fstat(fd, &info.here) == 0) {
                if (dir_fd)
                    *dir_fd = fd;
                else
                    ::close(fd);
                return dos_error::none;
            }
            ::close(fd);
        }
    }
    if (int e = walk_checked(drive, absolute, parts, count, place, info))
        return e;
    if (dir_fd) // -1 for a directory that exists but cannot be read
        *dir_fd = open_beneath(place, true);
    return dos_error::none;
}

// Follows the parts through cached tables, so a true result is a guess until open_beneath()
// confirms it. A missing table, an unknown name or an entry not typed DT_DIR gives false.
bool DriveView::walk_kept(int drive, bool absolute, const std::vector<std::string_view>& parts, std::size_t count,
                          DirectoryPlace& place) {
    // A relative path starts at the named drive's own current directory, not the current drive's.
    place = absolute ? DirectoryPlace{drive, {}} : drives_.at(drive).current;
    place.drive = drive;
    for (std::size_t i = 0; i < count; ++i) {
        std::string_view part = parts[i];
        if (part == ".")
            continue;
        if (part == "..") {
            // ".." at the root stays at the root.
            if (!place.parts.empty())
                place.parts.pop_back();
            continue;
        }
        auto table = cache_.kept(host_path(place));
        const NameEntry* entry = table ? find_name(*table, part) : nullptr;
        if (!entry || entry->type != DT_DIR)
            return false;
        place.parts.emplace_back(entry->host);
    }
    return true;
}

int DriveView::open_beneath(const DirectoryPlace& place, bool for_reading) {
    int fd = drives_.at(place.drive).root_fd;
    if (fd < 0)
        return -1;
    // A deep place is opened a stretch at a time, each beneath the last, so no path handed to
    // the system grows past what it takes (PATH_MAX) however deep the tree goes.
    constexpr std::size_t stretch = 2048;
    const std::size_t count = place.parts.size();
    std::size_t at = 0;
    bool owned = false;
    // The body runs once even for the root itself, opening ".", so the caller gets a descriptor of
    // its own and never root_fd.
    do {
        std::string relative;
        // The empty test lets at least one part through per round, so the loop advances. With
        // parts of 255 bytes, eight fit in a stretch (2047 bytes), and a place 20 deep takes three
        // opens.
        while (at < count && (relative.empty() || relative.size() + 1 + place.parts[at].size() <= stretch)) {
            if (!relative.empty())
                relative += '/';
            relative += place.parts[at++];
        }
        if (relative.empty())
            relative.push_back('.');
        const bool last = at == count;
        const int next = open_directory_beneath(fd, relative.c_str(), last && for_reading ? O_RDONLY : O_PATH);
        // The previous descriptor can go once the next is open. On the first round it is root_fd,
        // which the drive keeps, so `owned` is still false.
        if (owned)
            ::close(fd);
        if (next < 0)
            return -1;
        fd = next;
        owned = true;
    } while (at < count);
    return fd;
}

// Goes through openat2 for its resolve rules: no climbing above `dir_fd`, no links even within the
// tree, no crossing into another mount. `how` starts zeroed because the kernel refuses a nonzero
// mode when no file is created. Returns a new descriptor or -1.
int open_directory_beneath(int dir_fd, const char* relative, int flags) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_DIRECTORY | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, dir_fd, relative, &how, sizeof how);
    return fd < 0 ? -1 : static_cast<int>(fd);
}

// Keeps `fd`, `place` and `info.here` describing the same directory after each successful step. On
// return `info.parent` is valid only if the last move was downward: "A\B" leaves A as the parent,
// "A\.." leaves none known.
int DriveView::walk_checked(int drive, bool absolute, const std::vector<std::string_view>& parts,
                            std::size_t count, DirectoryPlace& place, PlaceInfo& info) {
    place = absolute ? DirectoryPlace{drive, {}} : drives_.at(drive).current;
    place.drive = drive;
    info.parent_known = false;
    // Each part is looked up beneath the directory before it, held open, never by a whole path.
    int fd = -1;
    // Opens `place` afresh from the drive's root. Going up needs this, since RESOLVE_BENEATH
    // refuses ".." out of the directory held open.
    auto reopen = [&] {
        if (fd >= 0)
            ::close(fd);
        fd = open_beneath(place, false);
        return fd >= 0 && ::fstat(fd, &info.here) == 0 && S_ISDIR(info.here.st_mode);
    };
    if (!reopen()) {
        if (fd >= 0)
            ::close(fd);
        return dos_error::path_not_found;
    }
    int result = dos_error::none;
    for (std::size_t i = 0; i < count && result == dos_error::none; ++i) {
        std::string_view part = parts[i];
        if (part == ".")
            continue;
        if (part == "..") {
            if (!place.parts.empty()) {
                place.parts.pop_back();
                info.parent_known = false;
                if (!reopen())
                    result = dos_error::path_not_found;
            }
            continue;
        }
        FoundEntry found;
        if (find_entry_at(place, fd, part, found, &info.here) != dos_error::none || !found.is_directory) {
            result = dos_error::path_not_found;
            break;
        }
        const int next = open_directory_beneath(fd, found.host_name.c_str(), O_PATH);
        struct stat next_info;
        // The name could be replaced between the lookup and the open, so device and inode must
        // match the entry that was found.
        if (next < 0 || ::fstat(next, &next_info) != 0 || next_info.st_ino != found.info.st_ino ||
            next_info.st_dev != found.info.st_dev) {
            if (next >= 0)
                ::close(next);
            result = dos_error::path_not_found;
            break;
        }
        ::close(fd);
        fd = next;
        place.parts.push_back(std::move(found.host_name));
        // The parent must be saved before `here` is overwritten with the new directory.
        info.parent = info.here;
        info.parent_known = true;
        info.here = next_info;
    }
    if (fd >= 0)
        ::close(fd);
    return result;
}

std::shared_ptr<const NameTable> DriveView::names_of(const DirectoryPlace& place) {
    const int fd = open_beneath(place, false);
    if (fd < 0)
        return nullptr;
    struct stat info;
    std::shared_ptr<const NameTable> table;
    if (::fstat(fd, &info) == 0)
        table = table_at(host_path(place), info, fd);
    ::close(fd);
    return table;
}

// Without a table or a matching entry the upper-cased host name is returned, which may be longer
// than 8.3.
std::string DriveView::dos_name_of(const DirectoryPlace& place, const std::string& host_name) {
    if (auto table = names_of(place))
        if (const NameEntry* e = find_name(*table, host_name))
            return e->dos;
    return dos_upper(host_name);
}

int DriveView::resolve_directory(std::string_view path, DirectoryPlace& place) {
    int drive;
    bool absolute;
    std::vector<std::string_view> parts;
    if (int e = split(path, drive, absolute, parts))
        return e;
    PlaceInfo info;
    return walk(drive, absolute, parts, parts.size(), place, info, nullptr);
}

// Resolves all but the last name, which need not exist: "C:\GAMES\RUN.EXE" gives the place GAMES
// and `last` "RUN.EXE". When the path has no parts or ends in "." or "..", the whole of it is
// walked and `last` stays empty.
int DriveView::resolve_parent(std::string_view path, DirectoryPlace& place, std::string& last, PlaceInfo* info,
                              int* dir_fd) {
    int drive;
    bool absolute;
    std::vector<std::string_view> parts;
    if (int e = split(path, drive, absolute, parts))
        return e;
    last.clear();
    std::size_t count = parts.size();
    if (count > 0 && parts.back() != "." && parts.back() != "..") {
        last = std::string(parts.back());
        --count;
    }
    PlaceInfo own;
    return walk(drive, absolute, parts, count, place, info ? *info : own, dir_fd);
}

int DriveView::resolve_entry(std::string_view path, DirectoryPlace& place, FoundEntry& found) {
    std::string last;
    PlaceInfo info;
    if (int e = resolve_parent(path, place, last, &info))
        return e;
    if (!last.empty())
        return find_entry(place, last, found, &info.here);
    // The path named a directory by itself, such as "C:\" or "..", so there is no host name and
    // the walk's own stat is the answer.
    found = FoundEntry{};
    found.info = info.here;
    found.is_directory = true;
    return dos_error::none;
}

int DriveView::change_directory(std::string_view path) {
    DirectoryPlace place;
    if (int e = resolve_directory(path, place))
        return e;
    // Nothing changes until the path has resolved. The directory belongs to the drive named in the
    // path, and the current drive stays as it was. dos_form() must read `place` before it is moved
    // from.
    Drive& d = drives_.at(place.drive);
    d.current_dos = dos_form(place);
    d.current = std::move(place);
    return dos_error::none;
}

// Gives the path without a drive letter, "\" for the root. A DOS name depends on the directory it
// stands in, so `walked` grows by one host part after each lookup.
std::string DriveView::dos_form(const DirectoryPlace& place) {
    std::string out;
    DirectoryPlace walked{place.drive, {}};
    for (const auto& part : place.parts) {
        out += '\\';
        out += dos_name_of(walked, part);
        walked.parts.push_back(part);
    }
    return out.empty() ? "\\" : out;
}

} // namespace quorel
