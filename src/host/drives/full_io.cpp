// SPDX-License-Identifier: MIT
#include "host/drives/full_io.h"

#include <unistd.h>

#include <cerrno>

namespace quorel {
namespace {

// Calls `transfer(at, left, done)` until `count` bytes are through or it reports the end (0).
template <typename Transfer>
int transfer_full(std::size_t count, std::size_t& done, bool stop_at_zero, Transfer transfer) {
    done = 0;
    // With a count of 10 and a first transfer of 4, the next call gets at 4 and left 6; a count of
    // 0 makes no call.
    while (done < count) {
        const ssize_t n = transfer(done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        // `done` keeps what went through before the error, so a failure can come with part of the
        // bytes moved.
        if (n < 0)
            return errno;
        // The end of a file still returns 0: only `done` below `count` tells the caller that the
        // data ran short.
        if (n == 0 && stop_at_zero)
            break;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

} // namespace

int read_full(int fd, void* buffer, std::size_t count, std::size_t& done) {
    char* bytes = static_cast<char*>(buffer);
    return transfer_full(count, done, true, [&](std::size_t at, std::size_t left) {
        return ::read(fd, bytes + at, left);
    });
}

int pread_full(int fd, void* buffer, std::size_t count, off_t offset, std::size_t& done) {
    char* bytes = static_cast<char*>(buffer);
    return transfer_full(count, done, true, [&](std::size_t at, std::size_t left) {
        // pread leaves the descriptor's own position alone, so each round must add the bytes
        // already read to `offset`.
        return ::pread(fd, bytes + at, left, offset + static_cast<off_t>(at));
    });
}

int write_full(int fd, const void* buffer, std::size_t count, std::size_t& done) {
    const char* bytes = static_cast<const char*>(buffer);
    return transfer_full(count, done, false, [&](std::size_t at, std::size_t left) {
        return ::write(fd, bytes + at, left);
    });
}

} // namespace quorel
