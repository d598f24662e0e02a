// SPDX-License-Identifier: MIT
#include "host/process/command_interpreter.h"

#include "host/drives/dos_attributes.h"
#include "host/drives/dos_names.h"
#include "host/drives/full_io.h"
#include "platform/dos.h"
#include "platform/dos_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace quorel {

namespace {

struct Console {
    Video& video;
    Keyboard& keyboard;
    Display* display = nullptr;
    void line(std::string_view text) {
        console_write(video, text);
        console_write(video, "\r\n");
    }
    // Asks until Y or N (Esc counts as N); echoes the answer.
    bool ask_yes(std::string_view question) {
        console_write(video, question);
        for (;;) {
            KeyEvent key = keyboard.read_key();
            char c = static_cast<char>(key.ascii);
            if (c == 'y' || c == 'Y' || c == 'n' || c == 'N' || c == 27) {
                bool yes = c == 'y' || c == 'Y';
                line(yes ? "Y" : "N");
                return yes;
            }
        }
    }
};

std::string_view next_word(std::string_view& rest) {
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest.remove_prefix(1);
    std::size_t end = rest.find_first_of(" \t");
    std::string_view word = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    return word;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}


// A file a command acts on.
struct SourceFile {
    std::string host_path;
    std::string host_name;
    std::string dos_name;
    struct stat info {};
};

// DOS's copy and del do not see a hidden or a system file, named or matched.
bool unseen(const std::string& host_path, std::string_view host_name, const struct stat& info) {
    const std::uint8_t attribute = dos_attribute(info, host_name, read_stored_bits(host_path, true));
    return attribute & (dos_attr::hidden | dos_attr::system);
}

// The plain files `path` names: one file, or those its wildcards match (hidden and system
// files left out, as DOS does). A directory means all of its files. -1 when its directory
// does not exist (`error` says why), else the count; `all` tells that a whole directory is meant.
int gather(DriveView& drives, std::string_view path, std::vector<SourceFile>& files, bool& all,
           DirectoryPlace& place, int& error) {
    all = false;
    std::string last;
    error = drives.resolve_parent(path, place, last);
    if (error != dos_error::none)
        return -1;
    std::string pattern = last;
    if (!last.empty() && !has_wildcards(last)) {
        FoundEntry found;
        if (drives.find_entry(place, last, found) != dos_error::none)
            return 0;
        if (!found.is_directory) {
            std::string host_path = drives.host_path(place, found.host_name);
            if (unseen(host_path, found.host_name, found.info))
                return 0;
            files.push_back(SourceFile{std::move(host_path), found.host_name,
                                       drives.dos_name_of(place, found.host_name), found.info});
            return 1;
        }
        place.parts.push_back(found.host_name);
        pattern.clear();
    }
    if (pattern.empty())
        pattern = "*.*";
    all = matches_every_name(pattern);
    auto table = drives.names_of(place);
    if (!table)
        return 0;
    for (const auto& e : table->entries) {
        if (e.host.front() == '.' || !matches_dos_pattern(pattern, e.dos))
            continue;
        FoundEntry found;
        if (drives.find_entry(place, e.host, found) != dos_error::none || found.is_directory)
            continue;
        std::string host_path = drives.host_path(place, e.host);
        if (unseen(host_path, e.host, found.info))
            continue;
        files.push_back(SourceFile{std::move(host_path), std::string(e.host), e.dos, found.info});
    }
    return static_cast<int>(files.size());
}

std::string temporary_beside(const std::string& directory, int& fd) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = joined_host_path(directory, ".quorel-copy-" + std::to_string(::getpid()) + "-" +
                                                           std::to_string(++counter));
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return path;
    }
    fd = -1;
    return {};
}

enum class CopyEnd { copied, skipped, failed };

// Copies one file into a new file beside the destination and puts it in place in one step, so
// a copy that fails half way leaves the destination as it was.
CopyEnd copy_one(Console& console, const SourceFile& source, const std::string& directory,
                 const std::string& target_name, bool target_exists, const std::string& shown_target) {
    int in = ::open(source.host_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        console.line("Access denied - " + source.dos_name);
        return CopyEnd::failed;
    }
    int out = -1;
    std::string temporary = temporary_beside(directory, out);
    if (out < 0) {
        int error = errno;
        ::close(in);
        console.line(error == ENOSPC || error == EDQUOT ? "Insufficient disk space"
                                                        : "File creation error - " + shown_target);
        return CopyEnd::failed;
    }
    std::vector<char> buffer(1 << 16);
    int error = 0;
    for (std::size_t got = 0, written = 0; !error;) {
        error = read_full(in, buffer.data(), buffer.size(), got);
        if (error || got == 0)
            break;
        if (console.display)
            console.display->present_if_due();
        error = write_full(out, buffer.data(), got, written);
    }
    ::close(in);
    if (!error) {
        timespec times[2] = {source.info.st_atim, source.info.st_mtim};
        ::futimens(out, times);
        if (::fsync(out) != 0 && errno != EINVAL)
            error = errno;
    }
    if (::close(out) != 0 && !error)
        error = errno;
    std::string final_path = joined_host_path(directory, target_name);
    if (!error && ::rename(temporary.c_str(), final_path.c_str()) != 0)
        error = errno;
    if (error) {
        ::unlink(temporary.c_str());
        console.line(error == ENOSPC || error == EDQUOT ? "Insufficient disk space - " + shown_target
                                                        : "Write error - " + shown_target);
        console.line(target_exists ? "The copy was removed; " + shown_target + " is unchanged"
                                   : "The partial copy was removed");
        return CopyEnd::failed;
    }
    return CopyEnd::copied;
}

// The files COPY is to copy; when there are none, the console says so.
bool gather_sources(Console& console, DriveView& drives, std::string_view source_text,
                    std::vector<SourceFile>& sources) {
    bool all;
    DirectoryPlace place;
    int error;
    if (gather(drives, source_text, sources, all, place, error) > 0)
        return true;
    console.line(error == dos_error::invalid_drive ? std::string("Invalid drive")
                                                   : "File not found - " + std::string(source_text));
    return false;
}

// Where COPY puts its files: a drive or directory (the files keep their names), or one file.
struct CopyTarget {
    DirectoryPlace place;
    std::string name;      // empty: into `place` under each source's name
    std::string directory; // the host path of `place`
};

// The destination `target_text` names for `count` files; a refusal is said on the console.
std::optional<CopyTarget> resolve_destination(Console& console, DriveView& drives, std::string_view target_text,
                                              std::size_t count) {
    CopyTarget target;
    FoundEntry found;
    if (target_text.empty()) {
        target.place = drives.current_place(drives.current_drive());
    } else if (drives.resolve_entry(target_text, target.place, found) == dos_error::none && found.is_directory) {
        if (!found.host_name.empty())
            target.place.parts.push_back(found.host_name);
    } else {
        std::string last;
        const int e = drives.resolve_parent(target_text, target.place, last);
        std::string refusal;
        if (e == dos_error::invalid_drive)
            refusal = "Invalid drive";
        else if (e != dos_error::none)
            refusal = "Path not found - " + std::string(target_text);
        else if (!is_creatable_name(last))
            refusal = "File creation error - " + std::string(target_text);
        else if (count > 1)
            refusal = "Cannot copy several files onto one file - " + std::string(target_text);
        if (!refusal.empty()) {
            console.line(refusal);
            return std::nullopt;
        }
        target.name = drives.find_entry(target.place, last, found) == dos_error::none ? found.host_name : last;
    }
    target.directory = drives.host_path(target.place);
    return target;
}

// Whether `source` may go over the entry `existing`, asking the user; a refusal is said.
bool may_write_over(Console& console, const SourceFile& source, const FoundEntry& existing, const std::string& shown) {
    if (existing.info.st_dev == source.info.st_dev && existing.info.st_ino == source.info.st_ino) {
        console.line("File cannot be copied onto itself");
        return false;
    }
    if (existing.is_directory) {
        console.line("File creation error - " + shown);
        return false;
    }
    if (!console.ask_yes("Overwrite " + shown + " (Yes/No)?"))
        return false;
    if (!(existing.info.st_mode & S_IWUSR)) {
        console.line("Access denied - " + shown);
        return false;
    }
    return true;
}

// Copies each source to the target; the number copied.
int copy_each(Console& console, DriveView& drives, const std::vector<SourceFile>& sources, const CopyTarget& target,
              std::string_view target_text) {
    int copied = 0;
    for (const SourceFile& source : sources) {
        std::string name = target.name.empty() ? source.host_name : target.name;
        const std::string shown = target.name.empty()
                                      ? join_dos_path(target_text, source.dos_name, JoinRule::as_needed)
                                      : std::string(target_text);
        FoundEntry existing;
        const bool exists = drives.find_entry(target.place, name, existing) == dos_error::none;
        if (exists) {
            name = existing.host_name;
            if (!may_write_over(console, source, existing, shown))
                continue;
        }
        if (copy_one(console, source, target.directory, name, exists, shown) == CopyEnd::copied)
            ++copied;
    }
    return copied;
}

void copy_command(Console& console, DriveView& drives, std::string_view rest) {
    const std::string_view source_text = next_word(rest);
    const std::string_view target_text = trimmed(rest);
    if (source_text.empty()) {
        console.line("Required parameter missing");
        return;
    }
    int copied = 0;
    std::vector<SourceFile> sources;
    if (gather_sources(console, drives, source_text, sources)) {
        if (const std::optional<CopyTarget> target = resolve_destination(console, drives, target_text, sources.size()))
            copied = copy_each(console, drives, sources, *target, target_text);
    }
    console.line("        " + std::to_string(copied) + " file(s) copied");
}

void del_command(Console& console, DriveView& drives, std::string_view rest) {
    std::string_view path = next_word(rest);
    std::string_view extra = trimmed(rest);
    if (path.empty()) {
        console.line("Required parameter missing");
        return;
    }
    if (!extra.empty()) {
        console.line("Too many parameters - " + std::string(next_word(extra)));
        return;
    }
    std::vector<SourceFile> files;
    bool all;
    DirectoryPlace place;
    int error;
    int count = gather(drives, path, files, all, place, error);
    if (count < 0 && error == dos_error::invalid_drive) {
        console.line("Invalid drive");
        return;
    }
    if (count <= 0) {
        console.line("File not found");
        return;
    }
    if (all) {
        console.line("All files in directory will be deleted!");
        if (!console.ask_yes("Are you sure (Y/N)?"))
            return;
    }
    for (const SourceFile& file : files) {
        if (!(file.info.st_mode & S_IWUSR) || ::unlink(file.host_path.c_str()) != 0)
            console.line("Access denied - " + file.dos_name);
    }
}

} // namespace

void run_dos_command(std::string_view command_line, DriveView& drives, Video& video, Keyboard& keyboard,
                     Display* display) {
    Console console{video, keyboard, display};
    std::string_view rest = command_line;
    std::string_view command = next_word(rest);
    if (command.empty())
        return;
    if (equal_ignoring_case(command, "copy"))
        copy_command(console, drives, rest);
    else if (equal_ignoring_case(command, "del") || equal_ignoring_case(command, "erase"))
        del_command(console, drives, rest);
    else
        console.line("Bad command or file name");
}

} // namespace quorel
