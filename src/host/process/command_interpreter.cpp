// SPDX-License-Identifier: MIT
#include "host/process/command_interpreter.h"

#include "host/drives/dos_attributes.h"
#include "host/drives/dos_names.h"
#include "host/drives/full_io.h"
#include "host/drives/named_file.h"
#include "host/process/file_copy.h"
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
    const ListedFileLookup* listed = nullptr;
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
    DirectoryPlace place; // its directory
};

// Whether the file found for `typed` is the one the listing showed under that name (true when
// the directory was not listed).
bool is_listed_file(const Console& console, std::string_view typed, const std::string& host_path,
                    const struct stat& info) {
    if (!console.listed || !*console.listed)
        return true;
    const std::optional<NamedFile> listed = (*console.listed)(typed);
    return !listed || (listed->host_path == host_path && listed->id == file_id_of(info));
}

// DOS's copy and del do not see a hidden or a system file, named or matched.
bool unseen(DriveView& drives, const DirectoryPlace& place, std::string_view host_name, const struct stat& info) {
    const EntryPath path(drives, place, host_name);
    const std::uint8_t attribute = dos_attribute(info, host_name, read_stored_bits(path.str(), true));
    return attribute & (dos_attr::hidden | dos_attr::system);
}

// The plain files `path` names: one file, or those its wildcards match (hidden and system
// files left out, as DOS does). A directory means all of its files. -1 when its directory
// does not exist (`error` says why), else the count; `all` tells that a whole directory is meant.
int gather(const Console& console, DriveView& drives, std::string_view path, std::vector<SourceFile>& files,
           bool& all, DirectoryPlace& place, int& error) {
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
            if (unseen(drives, place, found.host_name, found.info) || !is_listed_file(console, path, host_path, found.info))
                return 0;
            files.push_back(SourceFile{std::move(host_path), found.host_name,
                                       drives.dos_name_of(place, found.host_name), found.info, place});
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
        if (unseen(drives, place, e.host, found.info))
            continue;
        files.push_back(SourceFile{std::move(host_path), std::string(e.host), e.dos, found.info, place});
    }
    return static_cast<int>(files.size());
}

// A descriptor (a directory for the *at calls, a source file), closed when it goes.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Ends a copy that has not been put in place, saying why on the console.
void report_unfinished(Console& console, std::string_view why, bool target_exists, const std::string& shown) {
    console.line(why);
    console.line(target_exists ? "The copy was removed; " + shown + " is unchanged" : "The partial copy was removed");
}

std::string write_failure(int error, const std::string& shown) {
    return error == ENOSPC || error == EDQUOT ? "Insufficient disk space - " + shown : "Write error - " + shown;
}

// While a copy runs: Esc or Ctrl-C (the break key, or its character) ends it.
bool stop_asked(Console& console, const volatile int& break_pressed) {
    // Keys typed ahead for later stay waiting.
    return break_pressed || console.keyboard.take_waiting(27) || console.keyboard.take_waiting(3);
}

// Copies the open source `in` into a new file of the destination directory and gives it its
// name in one step, so a copy that ends half way leaves the destination as it was and no
// partial file behind. `replaced`: the entry the copy is to take the place of, or null.
CopyEnd copy_one(Console& console, int in, const SourceFile& source, int directory_fd, const std::string& target_name,
                 const struct stat* replaced, const std::string& shown_target, const volatile int& break_pressed) {
    CopyOutput output;
    int error = 0;
    if (output.open(directory_fd, error) < 0) {
        console.line(error == ENOSPC || error == EDQUOT ? "Insufficient disk space"
                                                        : "File creation error - " + shown_target);
        return CopyEnd::write_failed;
    }
    CopyWatch watch;
    watch.stop_asked = [&] { return stop_asked(console, break_pressed); };
    if (console.display)
        watch.between = [&] { console.display->present_if_due(); };
    const CopyOutcome outcome = copy_stream(in, output.fd(), watch);
    const bool exists = replaced != nullptr;
    std::string why;
    switch (outcome.end) {
    case CopyEnd::stopped: why = "Copy stopped - " + shown_target; break;
    case CopyEnd::stalled:
        why = "Read error - " + source.dos_name + " gave no data for " + std::to_string(watch.stall_ms / 1000) +
              " seconds";
        break;
    case CopyEnd::read_failed: why = "Read error - " + source.dos_name; break;
    case CopyEnd::write_failed: why = write_failure(outcome.error, shown_target); break;
    case CopyEnd::copied: break;
    }
    if (outcome.end != CopyEnd::copied) {
        report_unfinished(console, why, exists, shown_target);
        return outcome.end;
    }
    timespec times[2] = {source.info.st_atim, source.info.st_mtim};
    ::futimens(output.fd(), times);
    if (::fsync(output.fd()) != 0 && errno != EINVAL)
        error = errno;
    if (!error)
        error = replaced ? output.put_over(target_name, *replaced) : output.put_new(target_name);
    if (error == EEXIST) {
        // Something other than what was asked about took the name meanwhile: it stays.
        report_unfinished(console, "File creation error - " + shown_target, false, shown_target);
        return CopyEnd::write_failed;
    }
    if (error) {
        report_unfinished(console, write_failure(error, shown_target), exists, shown_target);
        return CopyEnd::write_failed;
    }
    return CopyEnd::copied;
}

// The files COPY is to copy; when there are none, the console says so.
bool gather_sources(Console& console, DriveView& drives, std::string_view source_text,
                    std::vector<SourceFile>& sources) {
    bool all;
    DirectoryPlace place;
    int error;
    if (gather(console, drives, source_text, sources, all, place, error) > 0)
        return true;
    console.line(error == dos_error::invalid_drive ? std::string("Invalid drive")
                                                   : "File not found - " + std::string(source_text));
    return false;
}

// Where COPY puts its files: a drive or directory (the files keep their names), or one file.
struct CopyTarget {
    DirectoryPlace place;
    std::string name; // empty: into `place` under each source's name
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

// The source opened for the copy, or -1 with the refusal said.
int open_source(Console& console, DriveView& drives, const SourceFile& source) {
    int error = 0;
    const int fd = open_listed_file(drives, source.place, source.host_name, source.info, error);
    if (fd < 0)
        console.line(error == EACCES || error == EPERM ? "Access denied - " + source.dos_name
                                                       : "File not found - " + source.dos_name);
    return fd;
}

// Whether something that is no file of the drive (a FIFO, a device, a socket, a link out of
// the drive, another mount) holds the name `name` in the directory: it is never replaced.
bool name_taken(DriveView& drives, const DirectoryPlace& place, int directory_fd, const std::string& name) {
    struct stat info;
    if (::fstatat(directory_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    const auto table = drives.names_of(place);
    return table && find_name(*table, name);
}

// Copies each source to the target; the number copied.
int copy_each(Console& console, DriveView& drives, const std::vector<SourceFile>& sources, const CopyTarget& target,
              std::string_view target_text) {
    Descriptor directory{drives.open_place(target.place)};
    if (directory.fd < 0) {
        console.line("Path not found - " + std::string(target_text));
        return 0;
    }
    volatile int break_pressed = 0;
    volatile int* const outer_trap = console.display ? console.display->break_trap() : nullptr;
    if (console.display)
        console.display->trap_break(&break_pressed);
    int copied = 0;
    for (const SourceFile& source : sources) {
        std::string name = target.name.empty() ? source.host_name : target.name;
        const std::string shown = target.name.empty()
                                      ? join_dos_path(target_text, source.dos_name, JoinRule::as_needed)
                                      : std::string(target_text);
        const Descriptor source_file{open_source(console, drives, source)};
        if (source_file.fd < 0)
            continue;
        const int in = source_file.fd;
        FoundEntry existing;
        struct stat replaced {};
        // The entry asked about is held (never opened as a file) until the copy takes its
        // place, so nothing made in its place meanwhile can pass for it.
        Descriptor held;
        const bool exists = drives.find_entry(target.place, name, existing) == dos_error::none;
        if (exists) {
            name = existing.host_name;
            held.fd = ::openat(directory.fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            if (held.fd < 0 || ::fstat(held.fd, &replaced) != 0) {
                console.line("File creation error - " + shown);
                continue;
            }
            if (!may_write_over(console, source, existing, shown))
                continue;
            // The source must still be the file listed once the question is answered.
            Descriptor again{open_source(console, drives, source)};
            if (again.fd < 0)
                continue;
        } else if (name_taken(drives, target.place, directory.fd, name)) {
            console.line("File creation error - " + shown);
            continue;
        }
        const CopyEnd end = copy_one(console, in, source, directory.fd, name, exists ? &replaced : nullptr, shown,
                                     break_pressed);
        if (end == CopyEnd::copied)
            ++copied;
        if (end == CopyEnd::stopped)
            break;
    }
    if (console.display)
        console.display->trap_break(outer_trap);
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
    int count = gather(console, drives, path, files, all, place, error);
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
    Descriptor directory{drives.open_place(place)};
    for (const SourceFile& file : files) {
        if (!(file.info.st_mode & S_IWUSR) || directory.fd < 0 || ::unlinkat(directory.fd, file.host_name.c_str(), 0) != 0)
            console.line("Access denied - " + file.dos_name);
    }
}

} // namespace

void run_dos_command(std::string_view command_line, DriveView& drives, Video& video, Keyboard& keyboard,
                     Display* display, const ListedFileLookup& listed) {
    Console console{video, keyboard, display, &listed};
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
