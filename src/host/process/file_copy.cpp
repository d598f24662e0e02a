// SPDX-License-Identifier: MIT
#include "host/process/file_copy.h"

#include "host/drives/full_io.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quorel {
namespace {

bool same_regular_file(const struct stat& a, const struct stat& listed) {
    return S_ISREG(a.st_mode) && a.st_dev == listed.st_dev && a.st_ino == listed.st_ino;
}

int open_at2(int dir_fd, const char* name, int flags, std::uint64_t resolve) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    how.resolve = resolve;
    const long fd = ::syscall(SYS_openat2, dir_fd, name, &how, sizeof how);
    return fd < 0 ? -1 : static_cast<int>(fd);
}

std::string descriptor_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The hidden file of the copy in progress, for the signal path: set before the file has its
// name, cleared once it has none again.
struct PendingName {
    std::atomic<int> armed{0};
    int dir_fd = -1;
    char name[64]{};
};
PendingName pending;

void arm_pending(int dir_fd, const std::string& name) {
    pending.armed = 0;
    pending.dir_fd = dir_fd;
    std::snprintf(pending.name, sizeof pending.name, "%s", name.c_str());
    pending.armed = 1;
}

void disarm_pending() { pending.armed = 0; }

} // namespace

void remove_partial_copy_now() noexcept {
    if (pending.armed.exchange(0))
        ::unlinkat(pending.dir_fd, pending.name, 0);
}

int open_listed_file(DriveView& drives, const DirectoryPlace& place, const std::string& name,
                     const struct stat& listed, int& error) {
    error = ENOENT;
    const int dir = drives.open_place(place);
    if (dir < 0)
        return -1;
    struct stat entry;
    int fd = -1;
    if (::fstatat(dir, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && name.find('/') == std::string::npos) {
        // A plain file is opened beneath its directory only; a link of the drive is followed,
        // and what it leads to must be the file listed.
        const std::uint64_t resolve = S_ISLNK(entry.st_mode)
                                          ? RESOLVE_NO_MAGICLINKS
                                          : RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV | RESOLVE_NO_MAGICLINKS;
        // First without opening the file itself (a FIFO or a device is never opened), then for
        // reading through that very descriptor.
        const int path_fd = open_at2(dir, name.c_str(), O_PATH, resolve);
        struct stat info;
        if (path_fd >= 0 && ::fstat(path_fd, &info) == 0 && same_regular_file(info, listed)) {
            fd = ::open(descriptor_path(path_fd).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT) // no /proc: the same path once more, checked again below
                fd = open_at2(dir, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY, resolve);
            if (fd < 0)
                error = errno;
            else if (::fstat(fd, &info) != 0 || !same_regular_file(info, listed)) {
                ::close(fd);
                fd = -1;
                error = ENOENT;
            }
        }
        if (path_fd >= 0)
            ::close(path_fd);
    }
    ::close(dir);
    return fd;
}

namespace {

// What the reading thread hands over. It reads its own duplicate of the source, so when the
// copy gives it up (a read that never returns), it ends on its own once the read does return,
// touching nothing of the copy's.
struct Reading {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::vector<char>> chunks;
    bool ended = false;     // the source is read to its end, or failed
    int error = 0;          // the errno of the read that failed
    bool abandoned = false; // the copy is over: read no more
};

void read_source(int fd, const std::shared_ptr<Reading>& reading) {
    constexpr std::size_t most_waiting = 4;
    for (;;) {
        std::vector<char> chunk(1 << 16);
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        const int error = got < 0 ? errno : 0;
        if (got < 0 && (error == EAGAIN || error == EWOULDBLOCK)) {
            pollfd wait{fd, POLLIN, 0};
            ::poll(&wait, 1, 40);
        }
        std::unique_lock<std::mutex> hold(reading->lock);
        if (reading->abandoned)
            break;
        if (got > 0) {
            chunk.resize(static_cast<std::size_t>(got));
            reading->chunks.push_back(std::move(chunk));
            reading->changed.notify_all();
            reading->changed.wait(hold, [&] { return reading->abandoned || reading->chunks.size() < most_waiting; });
            if (reading->abandoned)
                break;
        } else if (got == 0 || (error != EINTR && error != EAGAIN && error != EWOULDBLOCK)) {
            reading->ended = true;
            reading->error = error;
            reading->changed.notify_all();
            break;
        }
    }
    ::close(fd);
}

} // namespace

CopyOutcome copy_stream(int in, int out, const CopyWatch& watch) {
    using clock = std::chrono::steady_clock;
    constexpr auto look_every = std::chrono::milliseconds(40);
    const auto stall = std::chrono::milliseconds(watch.stall_ms);
    const int source = ::fcntl(in, F_DUPFD_CLOEXEC, 0);
    if (source < 0)
        return {CopyEnd::read_failed, errno};
    auto reading = std::make_shared<Reading>();
    std::thread reader(read_source, source, reading);
    auto last_data = clock::now();
    auto last_look = last_data - look_every;
    CopyOutcome outcome;
    for (bool over = false; !over;) {
        const auto now = clock::now();
        if (now - last_look >= look_every) {
            last_look = now;
            if (watch.between)
                watch.between();
            if (watch.stop_asked && watch.stop_asked()) {
                outcome = {CopyEnd::stopped, 0};
                break;
            }
        }
        std::deque<std::vector<char>> chunks;
        {
            std::unique_lock<std::mutex> hold(reading->lock);
            reading->changed.wait_for(hold, look_every, [&] { return reading->ended || !reading->chunks.empty(); });
            chunks.swap(reading->chunks);
            if (reading->ended && chunks.empty()) {
                outcome = {reading->error ? CopyEnd::read_failed : CopyEnd::copied, reading->error};
                over = true;
            }
            reading->changed.notify_all();
        }
        for (const auto& chunk : chunks) {
            std::size_t written = 0;
            if (const int error = write_full(out, chunk.data(), chunk.size(), written)) {
                outcome = {CopyEnd::write_failed, error};
                over = true;
                break;
            }
        }
        if (!chunks.empty())
            last_data = clock::now();
        else if (!over && clock::now() - last_data >= stall) {
            outcome = {CopyEnd::stalled, 0};
            over = true;
        }
    }
    {
        std::lock_guard<std::mutex> hold(reading->lock);
        reading->abandoned = true;
        reading->changed.notify_all();
    }
    if (outcome.end == CopyEnd::copied || outcome.end == CopyEnd::read_failed)
        reader.join(); // it has ended
    else
        reader.detach(); // it may be in a read that does not return; it ends when the read does
    return outcome;
}

int CopyOutput::open(int dir_fd, int& error, bool hidden_name) {
    dir_fd_ = dir_fd;
    // Unnamed, it vanishes with the descriptor however the program ends. Naming it later goes
    // through /proc.
    static const bool can_name_unnamed = ::access("/proc/self/fd", X_OK) == 0;
    if (can_name_unnamed && !hidden_name) {
        fd_ = ::openat(dir_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            unnamed_ = true;
            return fd_;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            error = errno;
            return -1;
        }
    }
    std::string name;
    if (const int e = give_temporary_name(name)) {
        error = e;
        return -1;
    }
    return fd_;
}

int CopyOutput::give_temporary_name(std::string& name) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = ".quorel-copy-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        arm_pending(dir_fd_, name); // before it exists: a signal now finds nothing to remove
        int e = 0;
        if (fd_ >= 0) { // the unnamed file gets the name
            if (::linkat(AT_FDCWD, descriptor_path(fd_).c_str(), dir_fd_, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
                e = errno;
        } else {
            fd_ = ::openat(dir_fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd_ < 0)
                e = errno;
        }
        if (e == 0) {
            named_ = name;
            return 0;
        }
        disarm_pending();
        if (e != EEXIST)
            return e;
    }
    return EEXIST;
}

int CopyOutput::put_new(const std::string& name) {
    if (unnamed_) {
        const int e = ::linkat(AT_FDCWD, descriptor_path(fd_).c_str(), dir_fd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0
                          ? 0 : errno;
        if (e == 0)
            unnamed_ = false;
        return e;
    }
    int e = ::renameat2(dir_fd_, named_.c_str(), dir_fd_, name.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
    if (e == EINVAL) { // no such rename here: a link never replaces either
        e = ::linkat(dir_fd_, named_.c_str(), dir_fd_, name.c_str(), 0) == 0 ? 0 : errno;
        if (e == 0)
            ::unlinkat(dir_fd_, named_.c_str(), 0);
    }
    if (e == 0) {
        disarm_pending();
        named_.clear();
    }
    return e;
}

int CopyOutput::put_over(const std::string& name, const struct stat& expected) {
    std::string temporary = named_;
    if (unnamed_) {
        if (const int e = give_temporary_name(temporary))
            return e;
        unnamed_ = false;
    }
    // The kind too, should the caller not hold the entry: a FIFO or a link made at once in a
    // removed file's place can get its inode number.
    auto is_expected = [&](const char* entry) {
        struct stat now;
        return ::fstatat(dir_fd_, entry, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == expected.st_dev &&
               now.st_ino == expected.st_ino && (now.st_mode & S_IFMT) == (expected.st_mode & S_IFMT);
    };
    // Exchanged in one step, the old entry is looked at where the copy stood: only the entry
    // the user agreed to lose is removed, anything swapped in meanwhile is put back.
    if (::renameat2(dir_fd_, temporary.c_str(), dir_fd_, name.c_str(), RENAME_EXCHANGE) == 0) {
        if (is_expected(temporary.c_str())) {
            ::unlinkat(dir_fd_, temporary.c_str(), 0);
            disarm_pending();
            named_.clear();
            return 0;
        }
        ::renameat2(dir_fd_, temporary.c_str(), dir_fd_, name.c_str(), RENAME_EXCHANGE);
        return EEXIST;
    }
    const int exchange_error = errno;
    if (exchange_error == ENOENT && !is_expected(name.c_str()))
        return put_new(name); // gone meanwhile: the copy takes the free name, replacing nothing
    if (exchange_error != EINVAL)
        return exchange_error;
    if (!is_expected(name.c_str()))
        return EEXIST;
    if (::renameat(dir_fd_, temporary.c_str(), dir_fd_, name.c_str()) != 0)
        return errno;
    disarm_pending();
    named_.clear();
    return 0;
}

void CopyOutput::discard() {
    if (!named_.empty()) {
        ::unlinkat(dir_fd_, named_.c_str(), 0);
        disarm_pending();
        named_.clear();
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    unnamed_ = false;
}

} // namespace quorel
