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

static std::string trimmed_root(std::string_view dir) {
    std::string out(dir);
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

std::optional<std::map<int, std::string>> parse_drive_map(std::string_view map_text, std::string* error) {
    auto fail = [error](std::string why) -> std::optional<std::map<int, std::string>> {
        if (error)
            *error = "QUOREL_DRIVES: " + why;
        return std::nullopt;
    };
    std::map<int, std::string> drives;
    std::size_t at = 0;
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
        if (item.size() < 3 || letter < 'A' || letter > 'Z' || item[1] != '=')
            return fail(std::string(1, '"').append(item).append("\" is not of the form LETTER=/DIRECTORY"));
        std::string_view dir = item.substr(2);
        if (dir.front() != '/')
            return fail("the directory of drive " + std::string(1, letter) + ": must be an absolute path");
        if (!drives.emplace(letter - 'A', trimmed_root(dir)).second)
            return fail("drive " + std::string(1, letter) + ": is mapped twice");
    }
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

static std::string canonical(const std::string& dir) {
    char buffer[PATH_MAX];
    if (::realpath(dir.c_str(), buffer))
        return buffer;
    return trimmed_root(dir);
}

static bool holds(const std::string& root, const std::string& dir) {
    if (root == "/")
        return true;
    return dir == root || (dir.size() > root.size() && dir.compare(0, root.size(), root) == 0 &&
                           dir[root.size()] == '/');
}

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

std::string joined_host_path(std::string_view directory, std::string_view name) {
    std::string out(directory);
    if (out.empty() || out.back() != '/')
        out += '/';
    out += name;
    return out;
}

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
        if (end > at)
            parts.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return dos_error::none;
}

int DriveView::find_entry(const DirectoryPlace& place, std::string_view typed, FoundEntry& found,
                          const struct stat* place_info) {
    if (typed.empty() || typed.find('/') != std::string_view::npos || typed.find('\0') != std::string_view::npos)
        return dos_error::file_not_found;
    std::string dir = host_path(place);
    struct stat dir_info;
    if (!place_info) {
        if (::stat(dir.c_str(), &dir_info) != 0 || !S_ISDIR(dir_info.st_mode))
            return dos_error::path_not_found;
        place_info = &dir_info;
    }
    // A directory whose names cannot be read still opens by the exact host name.
    std::string name(typed);
    if (auto table = cache_.table(dir, *place_info)) {
        const NameEntry* entry = find_name(*table, typed);
        if (!entry)
            return dos_error::file_not_found;
        name = entry->host;
    }
    std::string path = host_path(place, name);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return dos_error::file_not_found;
    if (S_ISLNK(st.st_mode)) {
        // A link to a file of the drive is the file; a link to a directory or out of the drive
        // is not part of the drive.
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !link_stays_on_drive(place.drive, path, st))
            return dos_error::file_not_found;
    } else if (S_ISDIR(st.st_mode)) {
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
    if (walk_kept(drive, absolute, parts, count, place)) {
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
        *dir_fd = ::open(host_path(place).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return dos_error::none;
}

bool DriveView::walk_kept(int drive, bool absolute, const std::vector<std::string_view>& parts, std::size_t count,
                          DirectoryPlace& place) {
    place = absolute ? DirectoryPlace{drive, {}} : drives_.at(drive).current;
    place.drive = drive;
    for (std::size_t i = 0; i < count; ++i) {
        std::string_view part = parts[i];
        if (part == ".")
            continue;
        if (part == "..") {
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
    int root_fd = drives_.at(place.drive).root_fd;
    if (root_fd < 0)
        return -1;
    std::string relative;
    for (const auto& part : place.parts) {
        if (!relative.empty())
            relative += '/';
        relative += part;
    }
    if (relative.empty())
        relative.push_back('.');
    return open_directory_beneath(root_fd, relative.c_str(), for_reading ? O_RDONLY : O_PATH);
}

int open_directory_beneath(int dir_fd, const char* relative, int flags) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_DIRECTORY | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, dir_fd, relative, &how, sizeof how);
    return fd < 0 ? -1 : static_cast<int>(fd);
}

int DriveView::walk_checked(int drive, bool absolute, const std::vector<std::string_view>& parts,
                            std::size_t count, DirectoryPlace& place, PlaceInfo& info) {
    place = absolute ? DirectoryPlace{drive, {}} : drives_.at(drive).current;
    place.drive = drive;
    bool known = false; // whether info.here is the stat of `place`
    info.parent_known = false;
    for (std::size_t i = 0; i < count; ++i) {
        std::string_view part = parts[i];
        if (part == ".")
            continue;
        if (part == "..") {
            if (!place.parts.empty()) {
                place.parts.pop_back();
                known = false;
                info.parent_known = false;
            }
            continue;
        }
        if (!known) {
            if (::stat(host_path(place).c_str(), &info.here) != 0 || !S_ISDIR(info.here.st_mode))
                return dos_error::path_not_found;
            known = true;
        }
        FoundEntry found;
        if (find_entry(place, part, found, &info.here) != dos_error::none || !found.is_directory)
            return dos_error::path_not_found;
        place.parts.push_back(std::move(found.host_name));
        info.parent = info.here;
        info.parent_known = true;
        info.here = found.info;
    }
    if (!known && (::stat(host_path(place).c_str(), &info.here) != 0 || !S_ISDIR(info.here.st_mode)))
        return dos_error::path_not_found;
    return dos_error::none;
}

std::shared_ptr<const NameTable> DriveView::names_of(const DirectoryPlace& place) {
    std::string dir = host_path(place);
    struct stat info;
    if (::stat(dir.c_str(), &info) != 0)
        return nullptr;
    return cache_.table(dir, info);
}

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
    found = FoundEntry{};
    found.info = info.here;
    found.is_directory = true;
    return dos_error::none;
}

int DriveView::change_directory(std::string_view path) {
    DirectoryPlace place;
    if (int e = resolve_directory(path, place))
        return e;
    Drive& d = drives_.at(place.drive);
    d.current_dos = dos_form(place);
    d.current = std::move(place);
    return dos_error::none;
}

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
