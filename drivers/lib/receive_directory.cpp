// SPDX-License-Identifier: MIT
#include "drivers/lib/receive_directory.h"

#include "contract/reserved_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace quorel {

namespace {

// Renames without ever replacing: renameat2's no-replace where the file system has it, else
// a hard link (which fails on an existing name) and the removal of the old name.
int rename_new(int from_dir, const char* from, int to_dir, const char* to) {
    if (::renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE) == 0) return 0;
    // EINVAL comes from a file system without the no-replace flag, ENOSYS from a kernel without
    // the call. Any other errno, EEXIST above all, goes back untouched, because keep reads it to
    // decide whether to try the next number.
    if (errno != EINVAL && errno != ENOSYS) return -1;
    if (::linkat(from_dir, from, to_dir, to, 0) != 0) return -1;
    ::unlinkat(from_dir, from, 0);
    return 0;
}

// A symbolic link is judged as itself, so it does not count even when it points at a regular file.
bool is_regular_file(int dir, const std::string& name) {
    struct stat st;
    return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

mode_t file_mode_of_umask() {
    // The mask can be read only by setting one, so it is zeroed and put straight back. A mask of
    // 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

std::optional<ReceiveDirectory> ReceiveDirectory::make(const std::string& directory, std::string& error) {
    std::string pattern = directory + "/.quorel-receive.XXXXXX";
    // mkdtemp writes the chosen name over the X's in the pattern, so from here on it holds the
    // directory's actual path.
    if (!::mkdtemp(pattern.data())) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    char real[PATH_MAX];
    const int dir = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int target = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || target < 0 || !::realpath(pattern.c_str(), real)) {
        // Read before the closes and the rmdir, which could change errno.
        error = std::strerror(errno);
        if (dir >= 0) ::close(dir);
        if (target >= 0) ::close(target);
        ::rmdir(pattern.c_str());
        return std::nullopt;
    }
    return ReceiveDirectory(directory, real, dir, target, file_mode_of_umask());
}

ReceiveDirectory::ReceiveDirectory(ReceiveDirectory&& other) noexcept
    : target_(std::move(other.target_)), path_(std::move(other.path_)), dir_(other.dir_),
      target_dir_(other.target_dir_), mode_(other.mode_) {
    // The moved-from object must own nothing, or its destructor would close these descriptors and
    // delete the directory under the new owner. The path is cleared by hand because a moved-from
    // string may still hold text.
    other.dir_ = other.target_dir_ = -1;
    other.path_.clear();
}

ReceiveDirectory::~ReceiveDirectory() {
    if (dir_ >= 0) ::close(dir_);
    if (target_dir_ >= 0) ::close(target_dir_);
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

std::vector<std::string> ReceiveDirectory::waiting_files() const {
    std::vector<std::pair<struct timespec, std::string>> found;
    // closedir also closes the descriptor it was given, so it gets a duplicate and dir_ stays
    // open. The two share one read position, so without the rewind a second call would start where
    // the last one ended.
    const int fd = ::dup(dir_);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0) ::close(fd);
        return {};
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st;
        if (::fstatat(dir_, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            found.emplace_back(st.st_ctim, entry->d_name);
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        // Equal seconds fall back to nanoseconds and equal times to the name, so the order does
        // not depend on how the directory lists its entries.
        if (a.first.tv_sec != b.first.tv_sec) return a.first.tv_sec < b.first.tv_sec;
        if (a.first.tv_nsec != b.first.tv_nsec) return a.first.tv_nsec < b.first.tv_nsec;
        return a.second < b.second;
    });
    std::vector<std::string> names;
    for (auto& entry : found) names.push_back(std::move(entry.second));
    return names;
}

std::optional<std::uint64_t> ReceiveDirectory::size_of(const std::string& name) const {
    struct stat st;
    if (::fstatat(dir_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::string> ReceiveDirectory::keep(const std::string& name, bool replace,
                                                  const std::vector<std::string>& also_reserved,
                                                  std::string& error) {
    const std::string wanted = safe_received_name(name, also_reserved);
    // O_NONBLOCK keeps a FIFO of this name from holding up the open, and O_NOFOLLOW makes a link
    // fail. The type is then checked on the open descriptor, the same one that fchmod changes.
    const int file = ::openat(dir_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (file < 0 || ::fstat(file, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (file >= 0) ::close(file);
        error = "it is not a regular file";
        return std::nullopt;
    }
    // The user's mode for a new file, never the sender's bits.
    if (::fchmod(file, mode_) != 0) {
        error = std::string("its mode cannot be set: ") + std::strerror(errno);
        ::close(file);
        return std::nullopt;
    }
    ::close(file);
    // A directory or a link of the wanted name is not replaced: it falls through to the loop,
    // which finds the name taken and goes on to a numbered one.
    if (replace && is_regular_file(target_dir_, wanted)) {
        if (::renameat(dir_, name.c_str(), target_dir_, wanted.c_str()) == 0) return wanted;
        error = std::strerror(errno);
        return std::nullopt;
    }
    // Try 0 is the plain name, tries 1 to 999 are numbered: with the plain name and number 1
    // taken, the file gets number 2. Test and move are one step in rename_new, so a name taken
    // meanwhile only costs another try.
    for (int n = 0; n < 1000; ++n) {
        const std::string candidate = n == 0 ? wanted : numbered_name(wanted, n);
        if (rename_new(dir_, name.c_str(), target_dir_, candidate.c_str()) == 0) return candidate;
        if (errno != EEXIST) {
            error = std::strerror(errno);
            return std::nullopt;
        }
    }
    error = "no free name was found";
    return std::nullopt;
}

void ReceiveDirectory::discard(const std::string& name) { ::unlinkat(dir_, name.c_str(), 0); }

} // namespace quorel
