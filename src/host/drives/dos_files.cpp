// SPDX-License-Identifier: MIT
#include "host/drives/dos_files.h"

#include "host/drives/dos_names.h"
#include "host/drives/full_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

namespace quorel {

namespace {

// Serves DOS file calls with Linux descriptors. Paths are first resolved by the drive view, and
// the DOS rules on directories and read-only files are checked here before the system is asked.
// Descriptors are kept in a table under DOS handle numbers; reading, writing, seeking and closing
// go through that table, and an unknown number gives invalid_handle. Failures come back as DOS
// error codes, mostly by way of dos_error_of. Whatever is still open is closed when the object is
// destroyed.
constexpr int first_handle = 5, most_handles = 255;

} // namespace

// ENOENT has no single DOS answer, so the caller chooses: creating and renaming pass
// path_not_found, because there a missing name means a missing directory. Codes not listed become
// access_denied.
int dos_error_of(int error, int missing) {
    switch (error) {
    case ENOENT: return missing;
    case ENOTDIR: return dos_error::path_not_found;
    case EMFILE:
    case ENFILE: return dos_error::too_many_open_files;
    case ENOSPC:
    case EDQUOT: return dos_error::disk_full;
    case EIO: return dos_error::write_fault;
    case EEXIST: return dos_error::file_exists;
    default: return dos_error::access_denied;
    }
}

DosFiles::~DosFiles() {
    for (auto& [handle, fd] : handles_)
        ::close(fd);
}

// --- free space -----------------------------------------------------------------------------

int DosFiles::disk_free(int drive, DiskFree& free) {
    // A negative number means the current drive, as it does for current_directory.
    if (drive < 0)
        drive = drives_->current_drive();
    if (!drives_->drive_exists(drive))
        return dos_error::invalid_drive;
    struct statvfs fs;
    if (::statvfs(drives_->root(drive).c_str(), &fs) != 0)
        return dos_error::invalid_drive;
    // statvfs counts its blocks in units of f_frsize; f_bsize stands in only where that is 0. Free
    // space is f_bavail, which leaves out the blocks reserved for privileged users.
    free.bytes_per_cluster = static_cast<std::uint32_t>(fs.f_frsize ? fs.f_frsize : fs.f_bsize);
    free.total_clusters = fs.f_blocks;
    free.free_clusters = fs.f_bavail;
    return dos_error::none;
}

// --- files ----------------------------------------------------------------------------------

int DosFiles::add_handle(int fd, int& handle) {
    // Hands out the lowest free number from 5 to 259, so a closed handle's number is soon used
    // again.
    for (int h = first_handle; h < first_handle + most_handles; ++h) {
        if (!handles_.count(h)) {
            handles_.emplace(h, fd);
            handle = h;
            return dos_error::none;
        }
    }
    ::close(fd);
    // This function owns fd from the call on: when no number is free it has already been closed,
    // and callers must not close it again.
    return dos_error::too_many_open_files;
}

int DosFiles::open(std::string_view path, OpenMode mode, int& handle) {
    DirectoryPlace place;
    FoundEntry found;
    if (int e = drives_->resolve_entry(path, place, found))
        return e;
    if (found.is_directory)
        return dos_error::access_denied;
    // Read-only is the owner's write permission, for every user (root too, as on DOS).
    if (mode != OpenMode::read && !(found.info.st_mode & S_IWUSR))
        return dos_error::access_denied;
    int flags = mode == OpenMode::read ? O_RDONLY : mode == OpenMode::write ? O_WRONLY : O_RDWR;
    int fd = ::open(EntryPath(*drives_, place, found.host_name).c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return dos_error_of(errno);
    return add_handle(fd, handle);
}

int DosFiles::create(std::string_view path, int& handle) {
    return make_file(path, false, handle);
}

int DosFiles::create_new(std::string_view path, int& handle) {
    return make_file(path, true, handle);
}

// Shared by both create calls. Only the parent directory has to resolve; the last name may be new,
// or may match an existing file under another case or its alias.
int DosFiles::make_file(std::string_view path, bool only_new, int& handle) {
    DirectoryPlace place;
    std::string last;
    if (int e = drives_->resolve_parent(path, place, last))
        return e;
    FoundEntry found;
    std::string name = last;
    const bool existing = drives_->find_entry(place, last, found) == dos_error::none;
    if (existing) {
        if (only_new)
            return dos_error::file_exists; // under any case or alias
        if (found.is_directory || !(found.info.st_mode & S_IWUSR))
            return dos_error::access_denied;
        // Opens the file under its real host name. Creating "readme.txt" where "ReadMe.txt" exists
        // empties that file instead of adding a second one beside it.
        name = found.host_name;
    } else if (!is_creatable_name(last)) {
        return dos_error::path_not_found;
    }
    // A name that is no file of the drive makes a new file: never one written through a link
    // (out of the drive) nor onto a device.
    const int fresh = existing ? 0 : O_EXCL;
    int fd = ::open(EntryPath(*drives_, place, name).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | fresh, 0666);
    // With O_EXCL, EEXIST means the host has something by this name that the drive does not show,
    // such as a broken link. Plain create answers access_denied, create_new answers file_exists.
    if (fd < 0)
        return errno == EEXIST && !only_new ? dos_error::access_denied
                                            : dos_error_of(errno, dos_error::path_not_found);
    return add_handle(fd, handle);
}

int DosFiles::read(int handle, void* buffer, std::size_t count, std::size_t& done) {
    // Cleared before the handle is checked, so a bad handle reports 0 bytes done and not whatever
    // the caller's variable held.
    done = 0;
    int fd = fd_of(handle);
    if (fd < 0)
        return dos_error::invalid_handle;
    if (const int error = read_full(fd, buffer, count, done))
        return dos_error_of(error);
    return dos_error::none;
}

int DosFiles::write(int handle, const void* buffer, std::size_t count, std::size_t& done) {
    done = 0;
    int fd = fd_of(handle);
    if (fd < 0)
        return dos_error::invalid_handle;
    if (const int error = write_full(fd, buffer, count, done))
        return dos_error_of(error);
    return dos_error::none;
}

int DosFiles::seek(int handle, std::int64_t offset, SeekFrom from, std::int64_t& position) {
    int fd = fd_of(handle);
    if (fd < 0)
        return dos_error::invalid_handle;
    int whence = from == SeekFrom::start ? SEEK_SET : from == SeekFrom::current ? SEEK_CUR : SEEK_END;
    // An offset of 0 from the end gives the file's length. Going past the end is allowed by lseek,
    // while a position before the start fails and comes back as access_denied.
    off_t at = ::lseek(fd, static_cast<off_t>(offset), whence);
    if (at < 0)
        return dos_error::access_denied;
    position = at;
    return dos_error::none;
}

int DosFiles::close(int handle) {
    auto it = handles_.find(handle);
    if (it == handles_.end())
        return dos_error::invalid_handle;
    int result = ::close(it->second) == 0 ? dos_error::none : dos_error_of(errno);
    // The handle is forgotten even if close reported an error: Linux has released the descriptor
    // by then, and its number may already belong to another file.
    handles_.erase(it);
    return result;
}

int DosFiles::remove(std::string_view path) {
    DirectoryPlace place;
    FoundEntry found;
    if (int e = drives_->resolve_entry(path, place, found))
        return e;
    // Checked here because Linux asks for write permission on the directory, not on the file, and
    // would delete a read-only file.
    if (found.is_directory || !(found.info.st_mode & S_IWUSR))
        return dos_error::access_denied;
    if (::unlink(EntryPath(*drives_, place, found.host_name).c_str()) != 0)
        return dos_error_of(errno);
    return dos_error::none;
}

// The source must exist, so it is resolved in full; the destination is resolved only up to its
// parent, since its last name may be new.
int DosFiles::rename(std::string_view from, std::string_view to) {
    DirectoryPlace from_place, to_place;
    FoundEntry source, target;
    if (int e = drives_->resolve_entry(from, from_place, source))
        return e;
    if (source.host_name.empty())
        return dos_error::access_denied; // a drive's root
    std::string last;
    if (int e = drives_->resolve_parent(to, to_place, last))
        return e;
    // A move between drives is refused even if both lie on the same host file system, where Linux
    // could do it.
    if (to_place.drive != from_place.drive)
        return dos_error::access_denied;
    std::string name = last;
    if (drives_->find_entry(to_place, last, target) == dos_error::none) {
        name = target.host_name;
        if (target.is_directory && !source.is_directory)
            return dos_error::access_denied;
    } else if (!is_creatable_name(last)) {
        // Only a name that matches nothing has to be creatable; an existing target is used under
        // its host name as it is.
        return dos_error::path_not_found;
    }
    if (::rename(drives_->host_path(from_place, source.host_name).c_str(),
                 drives_->host_path(to_place, name).c_str()) != 0)
        return dos_error_of(errno, dos_error::path_not_found);
    return dos_error::none;
}

} // namespace quorel
