// SPDX-License-Identifier: MIT
#include "support/deep_chain.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace quorel::test {

// Builds a chain of equally named directories one level at a time, each made and opened relative
// to its parent's descriptor, so no call is given the long path. The constructor keeps only the
// deepest descriptor, through which files are written and examined. The destructor walks down
// again from the top and removes everything from the bottom up.
DeepChain::DeepChain(const std::filesystem::path& top, const std::string& name, int depth)
    : top_(top), name_(name), depth_(depth) {
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < depth && fd >= 0; ++level) {
        ::mkdirat(fd, name.c_str(), 0755);
        // This open decides whether the level succeeded, so a directory that is already there is
        // accepted. A failure makes fd negative, which ends the loop.
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    if (fd < 0)
        throw std::runtime_error("the deep chain could not be made");
    bottom_fd_ = fd;
}

DeepChain::~DeepChain() {
    // fds[i] is the directory i levels below the top, so depth_ + 1 descriptors are open at once.
    std::vector<int> fds{::open(top_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    for (int level = 0; level < depth_ && fds.back() >= 0; ++level)
        fds.push_back(::openat(fds.back(), name_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The files of the deepest directory, then each directory from the bottom up.
    if (fds.back() >= 0) {
        // closedir closes the descriptor its stream owns, hence the dup: fds.back() is still
        // needed for the unlinks.
        if (DIR* dir = ::fdopendir(::dup(fds.back()))) {
            // Names are collected first so that the directory does not change while it is being
            // read.
            std::vector<std::string> names;
            while (const dirent* e = ::readdir(dir))
                if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..")
                    names.emplace_back(e->d_name);
            ::closedir(dir);
            for (const auto& n : names)
                ::unlinkat(fds.back(), n.c_str(), 0);
        }
    }
    // AT_REMOVEDIR takes only empty directories, so the deepest goes first. With depth 2, i = 2
    // removes the lower one through fds[1], then i = 1 the upper one through fds[0]. The top
    // itself stays.
    for (std::size_t i = fds.size() - 1; i > 0; --i) {
        if (fds[i] >= 0)
            ::close(fds[i]);
        if (fds[i - 1] >= 0)
            ::unlinkat(fds[i - 1], name_.c_str(), AT_REMOVEDIR);
    }
    if (fds[0] >= 0)
        ::close(fds[0]);
    ::close(bottom_fd_);
}

void DeepChain::write(const std::string& file, std::string_view text) {
    const int fd = ::openat(bottom_fd_, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("a file of the deep chain could not be written");
    ::close(fd);
}

bool DeepChain::exists(const std::string& file) const {
    struct stat st;
    return ::fstatat(bottom_fd_, file.c_str(), &st, 0) == 0;
}

unsigned DeepChain::mode(const std::string& file) const {
    struct stat st {};
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
    return ::fstatat(bottom_fd_, file.c_str(), &st, 0) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace quorel::test
