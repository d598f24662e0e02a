// SPDX-License-Identifier: MIT
// The drives: DOS letters over host directories, the current drive and each drive's current
// directory, and the resolution of DOS paths to host paths (aliases, "." and "..", never above
// a drive's root, never through a symbolic link to a directory or into another mount).
#pragma once

#include "host/drives/name_table.h"

#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorel {

// Parses QUOREL_DRIVES ("C=/;D=/srv/files"); an empty or missing value maps C: to "/".
// Returns nothing (and a reason in `error`) for a malformed value.
std::optional<std::map<int, std::string>> parse_drive_map(std::string_view map_text, std::string* error = nullptr);

// "C=/;D=/srv/files" back from a drive map.
std::string format_drive_map(const std::map<int, std::string>& drives);

// `name` inside the host directory `directory`, with one slash between them.
std::string joined_host_path(std::string_view directory, std::string_view name);

// Opens the directory `relative` names beneath the directory open at `dir_fd` (`flags`:
// O_RDONLY or O_PATH), never through a symbolic link, above `dir_fd` or into another mount;
// -1 when it cannot.
int open_directory_beneath(int dir_fd, const char* relative, int flags);

// A directory on a drive: the host names from the drive's root down.
struct DirectoryPlace {
    int drive = -1;
    std::vector<std::string> parts;
};

// The host's view of a resolved directory, for what a listing shows of "." and "..".
struct PlaceInfo {
    struct stat here {};
    struct stat parent {};
    bool parent_known = false;
};

// What a path's last part names inside its directory.
struct FoundEntry {
    std::string host_name;
    std::string dos_name;
    struct stat info {};    // of the file itself (a link to a file: of the file it names)
    bool is_directory = false;
};

class DriveView;

// A host path for the entry `name` of a directory that stays short at any depth: the whole
// host path while it fits in PATH_MAX, else one through the directory held open
// ("/proc/self/fd/N/NAME").
class EntryPath {
public:
    EntryPath(DriveView& drives, const DirectoryPlace& place, std::string_view name);
    ~EntryPath();
    EntryPath(const EntryPath&) = delete;
    EntryPath& operator=(const EntryPath&) = delete;
    const std::string& str() const { return path_; }
    const char* c_str() const { return path_.c_str(); }

private:
    int dir_fd_ = -1;
    std::string path_;
};

// The same for an entry of the directory open at `dir_fd` whose host path is `directory`.
std::string entry_path_at(int dir_fd, const std::string& directory, std::string_view name);

class DriveView {
public:
    // `drives` maps 0-based letters to host directories; `working_directory` selects the
    // current drive and its current directory. Check `error()` afterwards.
    DriveView(const std::map<int, std::string>& drives, const std::string& working_directory);
    ~DriveView();
    DriveView(const DriveView&) = delete;
    DriveView& operator=(const DriveView&) = delete;

    const std::string& error() const { return error_; }
    bool drive_exists(int drive) const { return drives_.count(drive) != 0; }
    int current_drive() const { return current_; }
    void select_drive(int drive) {
        if (drive_exists(drive))
            current_ = drive;
    }
    const std::map<int, std::string> drive_map() const;
    const std::string& root(int drive) const { return drives_.at(drive).root; }
    dev_t root_device(int drive) const { return drives_.at(drive).device; }

    const DirectoryPlace& current_place(int drive) const { return drives_.at(drive).current; }
    // "\DIR\SUB" of a drive's current directory, in DOS names.
    std::string current_directory(int drive) const { return drives_.at(drive).current_dos; }
    // The current drive and its directory, "C:\DIR\SUB" ("C:\" for the root).
    std::string current_path() const {
        return std::string(1, static_cast<char>('A' + current_)) + ":" + current_directory(current_);
    }
    int change_directory(std::string_view path);

    // The directory `path` names as a whole.
    int resolve_directory(std::string_view path, DirectoryPlace& place);
    // The directory holding `path`'s last part, and that part as typed ("" when the path ends
    // at a directory: "C:", "\", "..").
    // `dir_fd`: when given, receives the directory open for reading (the caller closes it), or
    // -1 when it exists but cannot be read.
    int resolve_parent(std::string_view path, DirectoryPlace& place, std::string& last, PlaceInfo* info = nullptr,
                       int* dir_fd = nullptr);
    // The entry `typed` names in `place`: file_not_found when there is none (or it is a link
    // to a directory, a link that leaves the drive, a broken link, another mount or not a file
    // or directory).
    // `place_info`: the stat of `place` when the caller has it.
    int find_entry(const DirectoryPlace& place, std::string_view typed, FoundEntry& found,
                   const struct stat* place_info = nullptr);
    // `path` as one entry (the root of a drive included, as a directory).
    int resolve_entry(std::string_view path, DirectoryPlace& place, FoundEntry& found);

    // Whether the symbolic link at `link_path` on `drive` names a file of the drive: its target
    // (`target`, its stat) lies beneath the drive's root and on the drive's file system.
    bool link_stays_on_drive(int drive, const std::string& link_path, const struct stat& target) const;

    // The directory of `place` opened beneath its drive's root (never through a link or into
    // another mount), at any depth: O_PATH, or for reading; -1 when it cannot be.
    int open_place(const DirectoryPlace& place, bool for_reading = false) { return open_beneath(place, for_reading); }

    std::string host_path(const DirectoryPlace& place) const;
    std::string host_path(const DirectoryPlace& place, std::string_view name) const;
    // The DOS names of a place's parts, "\A\B" ("\" for the root).
    std::string dos_form(const DirectoryPlace& place);

    NameCache& names() { return cache_; }
    // The names of a directory as it is now; nothing when it cannot be read.
    std::shared_ptr<const NameTable> names_of(const DirectoryPlace& place);
    // The DOS name of a host name in `place` (upper-cased when the directory cannot be read).
    std::string dos_name_of(const DirectoryPlace& place, const std::string& host_name);

private:
    struct Drive {
        std::string root;
        dev_t device = 0;
        DirectoryPlace current;
        std::string current_dos = "\\";
        int root_fd = -1; // for checking quickly that a path stays on the drive
    };
    int split(std::string_view path, int& drive, bool& absolute, std::vector<std::string_view>& parts) const;
    int walk(int drive, bool absolute, const std::vector<std::string_view>& parts, std::size_t count,
             DirectoryPlace& place, PlaceInfo& info, int* dir_fd);
    int walk_checked(int drive, bool absolute, const std::vector<std::string_view>& parts, std::size_t count,
                     DirectoryPlace& place, PlaceInfo& info);
    bool walk_kept(int drive, bool absolute, const std::vector<std::string_view>& parts, std::size_t count,
                   DirectoryPlace& place);
    int open_beneath(const DirectoryPlace& place, bool for_reading);
    // find_entry in the directory of `place` open at `dir_fd` (O_PATH will do).
    int find_entry_at(const DirectoryPlace& place, int dir_fd, std::string_view typed, FoundEntry& found,
                      const struct stat* place_info);
    // The names of the directory open at `dir_fd` (whose stat is `info`), kept ones when current.
    std::shared_ptr<const NameTable> table_at(const std::string& dir, const struct stat& info, int dir_fd);
    std::map<int, Drive> drives_;
    int current_ = -1;
    std::string error_;
    NameCache cache_;
};

} // namespace quorel
