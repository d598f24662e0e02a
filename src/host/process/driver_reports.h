// SPDX-License-Identifier: MIT
// The two files a driver reports through: its DSZLOG (one result line a file) and its
// QUOREL_NOTE (its last refusal or failure message, one line). Neither can hang, crash or
// flood Quorel: both are read only as regular files, opened without blocking, and only so far.
#pragma once

#include "platform/dos.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorel {

inline constexpr std::size_t most_log_bytes = 1 << 20;  // read of a run's DSZLOG lines
inline constexpr std::size_t most_note_bytes = 4 << 10; // read of the note's end

struct BoundedRead {
    enum class Problem { none, missing, cannot_open, not_regular, too_long, read_failed, replaced };
    std::string text;
    Problem problem = Problem::none;
    int error = 0; // errno of cannot_open and read_failed
};

// Reads a regular file without ever blocking: at most `limit` bytes from byte `from` on (or,
// with `last`, its last `limit` bytes). A longer part is cut after its last whole line and
// reported too_long. Anything but a regular file is not_regular and is not read; with `same_as`,
// a file other than that one (its device and inode) is replaced and is not read either.
struct FileIdentity {
    std::uintmax_t device = 0, inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
BoundedRead read_bounded(const std::string& path, std::uintmax_t from, std::size_t limit, bool last = false,
                         const FileIdentity* same_as = nullptr);

// The report files of one driver run, from before the run to after it.
class DriverReports {
public:
    // Chooses the driver's log (the user's own DSZLOG when it is a regular file or does not
    // exist yet; otherwise a private file) and makes the private note file, in the child's
    // `environment` (NAME=VALUE entries, DSZLOG and QUOREL_NOTE set or replaced). `settings`
    // is Quorel's own environment; a relative DSZLOG is taken in `working_directory`.
    DriverReports(const std::map<std::string, std::string>& settings, const std::string& working_directory,
                  std::vector<std::string>& environment);
    ~DriverReports(); // removes the private files
    DriverReports(const DriverReports&) = delete;
    DriverReports& operator=(const DriverReports&) = delete;

    // The private files made for the run, for removal also when a signal ends the program.
    std::vector<std::string> private_files() const;

    // After the run: the log's new lines, the note and, in words, what went wrong with the log.
    void collect(ExecResult& result);

private:
    std::string log_path_;
    bool own_log_ = false;
    std::uintmax_t log_start_ = 0;
    FileIdentity log_identity_; // the very file handed to the driver
    std::string note_path_;
    std::string problem_; // found before the run
};

} // namespace quorel
