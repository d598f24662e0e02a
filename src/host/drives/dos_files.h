// SPDX-License-Identifier: MIT
// The files of the drives as DOS services them: handles and what is done through them (open,
// create, read, write, seek, close), removing and renaming by path, and a drive's free space.
#pragma once

#include "host/drives/drive_view.h"
#include "platform/dos.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>

namespace quorel {

// The DOS error for a failed system call's errno; `missing` stands for ENOENT.
int dos_error_of(int error, int missing = dos_error::file_not_found);

class DosFiles {
public:
    // `drives` is the DOS facade's view, which outlives this.
    explicit DosFiles(DriveView& drives) : drives_(&drives) {}
    ~DosFiles(); // closes the handles still open
    DosFiles(const DosFiles&) = delete;
    DosFiles& operator=(const DosFiles&) = delete;

    int disk_free(int drive, DiskFree& free);

    int open(std::string_view path, OpenMode mode, int& handle);
    int create(std::string_view path, int& handle);
    int create_new(std::string_view path, int& handle);
    int read(int handle, void* buffer, std::size_t count, std::size_t& done);
    int write(int handle, const void* buffer, std::size_t count, std::size_t& done);
    int seek(int handle, std::int64_t offset, SeekFrom from, std::int64_t& position);
    int close(int handle);
    int remove(std::string_view path);
    int rename(std::string_view from, std::string_view to);

private:
    // Creates the file `path` names, or (unless `only_new`) empties the file it is.
    int make_file(std::string_view path, bool only_new, int& handle);
    int add_handle(int fd, int& handle);
    int fd_of(int handle) const {
        auto it = handles_.find(handle);
        return it == handles_.end() ? -1 : it->second;
    }

    DriveView* drives_;
    std::map<int, int> handles_;
};

} // namespace quorel
