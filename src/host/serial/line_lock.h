// SPDX-License-Identifier: MIT
// The locks serial programs keep on a line, so that two of them never use it at once: the UUCP
// lock file (LCK..ttyS0 in /run/lock or /var/lock, holding the owner's process id as ten
// characters and a newline) and flock(2) on the device. A lock held by Quorel's caller (one of
// its ancestors) is the caller lending the line; one held by any other live process means the
// line is in use; one whose process is gone is stale and is replaced.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace quorel::host {

// Where lock files are looked for and made: QUOREL_LOCK_DIR when set, else /run/lock and
// /var/lock (once when one is a link to the other).
std::vector<std::string> lock_directories(const std::map<std::string, std::string>& environment);

// The lock file's name for a device: "LCK.." and the last part of its real path.
std::string lock_file_name(const std::string& device);

// The process id in a lock file's bytes: ten characters and a newline (blanks, digits), or,
// from old programs, the four bytes of a binary int. 0 when there is none. Async-signal-safe.
int parse_lock_pid(const char* data, long length);

struct LockOwner {
    int pid = 0; // 0 when the holder could not be found
    std::string name;
};

class LineLock {
public:
    enum class Outcome { held, lent_by_caller, in_use };

    LineLock() = default;
    ~LineLock() { release(); }
    LineLock(const LineLock&) = delete;
    LineLock& operator=(const LineLock&) = delete;

    // Before the device is opened: whether a lock file says another live process has it.
    static bool file_in_use(const std::string& device, const std::vector<std::string>& dirs, LockOwner& owner);

    // Takes the locks for `device`, open at `fd`: the flock, then the lock file where no
    // caller's lock stands. `in_use` (with the owner) when another process holds either.
    // Locks that cannot be made (no writable lock directory) are done without.
    Outcome take(const std::string& device, int fd, const std::vector<std::string>& dirs, LockOwner& owner);

    // Removes the lock file when it is still this process's (the flock goes with the device).
    void release();

private:
    std::string file_;
    int slot_ = -1;
};

// Removes every lock file this process made that is still its own. Async-signal-safe: for the
// handlers that end the program on a signal.
void release_line_locks_now() noexcept;

} // namespace quorel::host
