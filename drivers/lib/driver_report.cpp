// SPDX-License-Identifier: MIT
#include "drivers/lib/driver_report.h"

#include "contract/note.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace quorel {

// Carries a run's messages to three places: the text output, the note and the transfer log. say
// only shows a line; fail shows it too and writes the first one to the note; log opens its file on
// first use, keeps it open for the following lines and reports its own trouble through fail. A
// relative log path is made absolute here, so a later change of directory does not move the log.
DriverReport::DriverReport(std::string driver, std::string log_path, std::string note_path, ToolText& text)
    : driver_(std::move(driver)), log_path_(std::move(log_path)), note_path_(std::move(note_path)), text_(text) {
    if (!log_path_.empty() && log_path_.front() != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd)) log_path_ = std::string(cwd) + "/" + log_path_;
    }
}

void DriverReport::say(std::string_view message) {
    std::string line = driver_;
    line += ": ";
    line += message;
    text_.driver_said(line);
}

void DriverReport::fail(std::string_view message) {
    say(message);
    if (noted_) return;
    // Set before the note is opened, so failed() is true and later causes are left out of the note
    // even when there is no note path or the open fails.
    noted_ = true;
    if (note_path_.empty()) return;
    // O_NOFOLLOW refuses a symbolic link as the last part of the path, and O_NONBLOCK makes a pipe
    // without a reader fail at once instead of holding the driver.
    const int fd = ::open(note_path_.c_str(), O_WRONLY | O_TRUNC | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string note = note_text(driver_, message);
    ssize_t ignored = ::write(fd, note.data(), note.size());
    (void)ignored;
    ::close(fd);
}

void DriverReport::log(char letter, std::uint64_t bytes, std::uint64_t bps, std::uint64_t elapsed_ms, bool failed,
                       std::string_view dos_name) {
    // One failure ends logging for the rest of the run, so the message about the log is said once
    // and not for each file.
    if (log_path_.empty() || log_failed_) return;
    if (log_fd_ < 0) {
        // Opened without waiting: a pipe put in its place cannot hold the driver.
        log_fd_ = ::open(log_path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
        if (log_fd_ < 0) {
            log_failed_ = true;
            fail("cannot write the transfer log " + log_path_);
            return;
        }
    }
    TransferLogEntry entry;
    entry.status = failed ? 'E' : letter;
    entry.bytes = bytes;
    entry.bps = bps;
    // Milliseconds to bytes per second: 50000 bytes in 2000 ms give 25000. A time of 0 counts as 1
    // ms, which avoids a division by zero.
    entry.cps = bytes * 1000 / (elapsed_ms > 0 ? elapsed_ms : 1);
    entry.errors = failed ? 1 : 0;
    entry.file = std::string(dos_name);
    const std::string line = format_transfer_log_line(entry);
    std::string_view rest = line;
    // A write may take only part of the line, so the rest is offered again. An interrupted call is
    // repeated, while any other error, or a write of nothing, ends the log instead of looping.
    while (!rest.empty()) {
        const ssize_t wrote = ::write(log_fd_, rest.data(), rest.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            log_failed_ = true;
            fail("cannot write the transfer log " + log_path_);
            return;
        }
        rest.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

} // namespace quorel
