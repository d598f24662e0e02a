// SPDX-License-Identifier: MIT
#include "host/process/driver_reports.h"

#include "contract/environment_names.h"
#include "contract/note.h"
#include "host/drives/full_io.h"
#include "host/process/child_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quorel {

namespace {

std::string words_of(int error) {
    std::string text = std::strerror(error);
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

BoundedRead failed(BoundedRead::Problem problem, int error = 0) {
    BoundedRead read;
    read.problem = problem;
    read.error = error;
    return read;
}

// Whether the file system holding `path` has no room left for a user.
bool disk_full_at(const std::string& path) {
    struct statvfs fs;
    return ::statvfs(path.c_str(), &fs) == 0 && fs.f_bavail == 0;
}

// Makes an empty file only this user can read or write, as DIRECTORY/PREFIX-XXXXXX.
std::string private_file(const std::string& directory, const char* prefix, int& error) {
    std::string pattern = directory + "/" + prefix + "-XXXXXX";
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return {};
    }
    ::close(fd);
    error = 0;
    return pattern;
}

// Makes `path` as a new empty file (the user's mode for a new file); its stat in `info`.
bool made_here(const std::string& path, struct stat& info) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool looked = ::fstat(fd, &info) == 0;
    ::close(fd);
    return looked;
}

std::string log_read_problem(const BoundedRead& read) {
    switch (read.problem) {
    case BoundedRead::Problem::not_regular:
        return "The transfer log could not be read: it is not a regular file.";
    case BoundedRead::Problem::too_long:
        return "The transfer log holds more than 1 MiB; only its first 1 MiB was read.";
    case BoundedRead::Problem::cannot_open:
    case BoundedRead::Problem::read_failed:
        return "The transfer log could not be read: " + words_of(read.error) + ".";
    case BoundedRead::Problem::replaced:
        return "The transfer log was replaced during the transfer; its lines were not read.";
    default: return {};
    }
}

} // namespace

std::string kept_tool_text(const std::string& path, TextEncoding encoding) {
    // One byte more than is kept tells whether the front was cut.
    const BoundedRead read = read_bounded(path, 0, most_tool_text_bytes + 1, true);
    std::string_view text = read.text;
    // Cut from the front: what is kept starts on a whole line.
    if (text.size() > most_tool_text_bytes) {
        const auto line_start = text.find('\n');
        text.remove_prefix(line_start == std::string_view::npos ? text.size() : line_start + 1);
    }
    // Line ends stay line ends; every other control becomes '?'.
    std::string kept;
    std::size_t at = 0;
    while (at <= text.size()) {
        auto end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        // A tool's counter rewrites its line with carriage returns: the last state is the line.
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (const auto back = line.rfind('\r'); back != std::string_view::npos) line.remove_prefix(back + 1);
        kept += safe_text(line, encoding, '?');
        if (end < text.size()) kept += '\n';
        at = end + 1;
    }
    return kept;
}


static FileIdentity identity_of(const struct stat& info) {
    return {static_cast<std::uintmax_t>(info.st_dev), static_cast<std::uintmax_t>(info.st_ino)};
}

BoundedRead read_bounded(const std::string& path, std::uintmax_t from, std::size_t limit, bool last,
                         const FileIdentity* same_as) {
    // Looked at before it is opened, so a device or a pipe is never even opened...
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return failed(errno == ENOENT ? BoundedRead::Problem::missing : BoundedRead::Problem::cannot_open, errno);
    if (!S_ISREG(info.st_mode)) return failed(BoundedRead::Problem::not_regular);
    // ...and again after, in case it was swapped meanwhile; the open itself never waits.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failed(errno == ENOENT ? BoundedRead::Problem::missing : BoundedRead::Problem::cannot_open, errno);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return failed(BoundedRead::Problem::not_regular);
    }
    if (same_as && identity_of(info) != *same_as) {
        ::close(fd);
        return failed(BoundedRead::Problem::replaced);
    }
    const auto size = static_cast<std::uintmax_t>(info.st_size);
    if (last) from = size > limit ? size - limit : 0;
    if (from > size) from = 0; // the file was replaced by a shorter one: all of it is new

    BoundedRead read;
    read.text.resize(limit + 1); // one byte more tells a longer file
    std::size_t done = 0;
    if (const int error = pread_full(fd, read.text.data(), read.text.size(), static_cast<off_t>(from), done)) {
        ::close(fd);
        return failed(BoundedRead::Problem::read_failed, error);
    }
    ::close(fd);
    read.text.resize(done);
    if (done > limit) {
        read.text.resize(limit);
        const auto line_end = read.text.rfind('\n');
        read.text.resize(line_end == std::string::npos ? 0 : line_end + 1);
        read.problem = BoundedRead::Problem::too_long;
    }
    return read;
}

DriverReports::DriverReports(const std::map<std::string, std::string>& settings,
                             const std::string& working_directory, std::vector<std::string>& environment) {
    auto tmp = settings.find("TMPDIR");
    const std::string directory = tmp != settings.end() && !tmp->second.empty() ? tmp->second : "/tmp";
    directory_ = directory;
    auto setting = [&settings](const char* name) {
        const auto it = settings.find(name);
        return it == settings.end() ? nullptr : it->second.c_str();
    };
    encoding_ = locale_text_encoding(setting("LC_ALL"), setting("LC_CTYPE"), setting("LANG"));

    // The user's own log is kept (and only what this run adds is read), unless it is not a file
    // a line can be added to and read back: a driver appending to a pipe would wait for ever.
    // Set empty, it asks for no log at all.
    const auto user_log = settings.find("DSZLOG");
    if (user_log != settings.end() && !user_log->second.empty()) {
        log_path_ = user_log->second;
        if (log_path_.front() != '/') log_path_ = working_directory + "/" + log_path_;
        struct stat info;
        const bool found = ::stat(log_path_.c_str(), &info) == 0;
        const int error = errno;
        if (found && S_ISREG(info.st_mode)) {
            log_start_ = static_cast<std::uintmax_t>(info.st_size);
            log_identity_ = identity_of(info);
        } else if (!found && error == ENOENT && made_here(log_path_, info)) {
            // Made now, so that the file read back is the one handed over, never one a
            // received file or anything else put there meanwhile.
            log_identity_ = identity_of(info);
        } else {
            const int why = found ? 0 : errno;
            problem_ = "The DSZLOG you set " +
                       (found ? std::string("is not a regular file") : "cannot be used (" + words_of(why) + ")") +
                       "; Quorel used a log of its own.";
            log_path_.clear();
        }
    }
    if (log_path_.empty() && (user_log == settings.end() || !user_log->second.empty())) {
        int error = 0;
        log_path_ = private_file(directory, "quorel-dszlog", error);
        own_log_ = !log_path_.empty();
        struct stat info;
        if (own_log_ && ::stat(log_path_.c_str(), &info) == 0) log_identity_ = identity_of(info);
        if (own_log_)
            set_variable(environment, "DSZLOG", log_path_);
        else
            problem_ = "Quorel could not make a transfer log in " + directory + ": " + words_of(error) + ".";
    }
    int error = 0;
    note_path_ = private_file(directory, "quorel-note", error);
    if (!note_path_.empty()) set_variable(environment, "QUOREL_NOTE", note_path_);
}

std::string DriverReports::keep_messages(std::vector<std::string>& environment) {
    int error = 0;
    messages_path_ = private_file(directory_, "quorel-messages", error);
    if (!messages_path_.empty()) set_variable(environment, messages_variable, messages_path_);
    return messages_path_;
}

std::vector<std::string> DriverReports::private_files() const {
    std::vector<std::string> files;
    if (own_log_) files.push_back(log_path_);
    if (!note_path_.empty()) files.push_back(note_path_);
    if (!messages_path_.empty()) files.push_back(messages_path_);
    return files;
}

// Whatever the driver turned them into (a pipe, a link, an empty directory), they go.
DriverReports::~DriverReports() {
    if (own_log_) std::remove(log_path_.c_str());
    if (!note_path_.empty()) std::remove(note_path_.c_str());
    if (!messages_path_.empty()) std::remove(messages_path_.c_str());
}

void DriverReports::collect(ExecResult& result) {
    if (!result.ran()) return;
    result.log_problem = problem_;
    if (!note_path_.empty()) {
        const BoundedRead note = read_bounded(note_path_, 0, most_note_bytes, true);
        result.driver_note = last_note_line(note.text);
    }
    if (!messages_path_.empty()) result.tool_text = kept_tool_text(messages_path_, encoding_);
    if (log_path_.empty()) return;
    const BoundedRead log = read_bounded(log_path_, log_start_, most_log_bytes, false, &log_identity_);
    if (!log.text.empty()) result.transfer_log = log.text;
    if (result.log_problem.empty()) {
        result.log_problem = log_read_problem(log);
        if (result.log_problem.empty() && log.text.empty() && disk_full_at(log_path_))
            result.log_problem = "The transfer log could not be written: its disk is full.";
    }
}

} // namespace quorel
