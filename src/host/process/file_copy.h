// SPDX-License-Identifier: MIT
// The copy of one file as COPY makes it: from the descriptor of the very file that was listed
// (opened without blocking, never a link out of the drive, never anything but a regular file),
// into an unnamed file of the destination directory that gets its name only once it is whole.
// Nothing waits for ever: a source that gives no data for a while is given up, and the user's
// Esc or Ctrl-C ends the copy. However the copy or the program ends, no partial copy is left.
#pragma once

#include "host/drives/drive_view.h"

#include <sys/stat.h>

#include <functional>
#include <string>

namespace quorel {

// Opens `name` in `place` for reading as the regular file `listed` (its device and inode):
// through a link only when `listed` was reached through one, never blocking, the terminal
// never taken. -1 when it is not that file (gone, swapped, no regular file, unreadable);
// `error` then holds the errno, ENOENT for a file that is not the one listed.
int open_listed_file(DriveView& drives, const DirectoryPlace& place, const std::string& name,
                     const struct stat& listed, int& error);

// What a copy in progress asks of its surroundings, every few dozen milliseconds.
struct CopyWatch {
    std::function<bool()> stop_asked; // the user asked to stop (Esc, Ctrl-C)
    std::function<void()> between;    // keeps the screen current
    int stall_ms = 5000;              // a source that gives nothing for this long is given up
};

enum class CopyEnd { copied, stopped, stalled, read_failed, write_failed };

struct CopyOutcome {
    CopyEnd end = CopyEnd::copied;
    int error = 0; // the errno of a failed read or write
};

// Copies everything `in` gives into `out`. The reading is done by a thread of its own, so
// even a read that never returns (a file system that hangs) is given up after `stall_ms`.
CopyOutcome copy_stream(int in, int out, const CopyWatch& watch);

// The file being written in the destination directory, until it is put in place.
class CopyOutput {
public:
    // A new file in the directory open at `dir_fd` (kept open by the caller until the output
    // ends): unnamed where the file system allows, else under a hidden name that every end of
    // the program removes (always so with `hidden_name`). -1 and `error` when it cannot be made.
    int open(int dir_fd, int& error, bool hidden_name = false);
    // Gives the written file the name `name`, which must not exist (nothing is replaced).
    // 0, else the errno (EEXIST when something took the name meanwhile).
    int put_new(const std::string& name);
    // Puts the written file in place of `name`, which must still be the entry `expected` (its
    // device, inode and kind, not followed through a link): otherwise nothing is replaced and
    // the result is EEXIST. 0, else the errno.
    int put_over(const std::string& name, const struct stat& expected);
    // Drops what was written (when it was not put in place).
    void discard();
    ~CopyOutput() { discard(); }
    int fd() const { return fd_; }

private:
    int give_temporary_name(std::string& name);
    int dir_fd_ = -1;
    int fd_ = -1;
    bool unnamed_ = false;
    std::string named_; // the hidden name it has, when it has one
};

// Removes the hidden file of a copy in progress; safe in a signal handler.
void remove_partial_copy_now() noexcept;

} // namespace quorel
