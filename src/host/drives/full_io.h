// SPDX-License-Identifier: MIT
// Reading and writing a whole buffer on a file descriptor: short transfers are continued and
// calls interrupted by a signal are made again.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace quorel {

// Reads until `count` bytes are in or the file ends. 0, or the errno of the call that failed;
// `done` counts the bytes read either way.
int read_full(int fd, void* buffer, std::size_t count, std::size_t& done);

// The same from byte `offset` of the file, leaving its position alone.
int pread_full(int fd, void* buffer, std::size_t count, off_t offset, std::size_t& done);

// Writes all `count` bytes. 0, or the errno of the call that failed; `done` counts the bytes
// written either way.
int write_full(int fd, const void* buffer, std::size_t count, std::size_t& done);

} // namespace quorel
