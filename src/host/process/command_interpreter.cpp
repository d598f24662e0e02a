#include "host/process/command_interpreter.h"

#include "host/drives/dos_names.h"
#include "platform/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
            files.push_back(SourceFile{drives.host_path(place, found.host_name), found.host_name,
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
        files.push_back(SourceFile{drives.host_path(place, e.host), e.host, e.dos, found.info});
    }
    return static_cast<int>(files.size());
}

// "A:" + "X.TXT" is "A:X.TXT"; "\DIR" + "X.TXT" is "\DIR\X.TXT".
std::string joined(std::string_view directory, std::string_view name) {
    std::string out(directory);
    if (!out.empty() && out.back() != ':' && out.back() != '\\' && out.back() != '/')
        out += '\\';
    return out + std::string(name);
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
    for (;;) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0)
            break;
        if (console.display)
            console.display->present_if_due();
        for (ssize_t done = 0; done < n && !error;) {
            ssize_t w = ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                error = errno;
            else
                done += w;
        }
        if (error)
            break;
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

void copy_command(Console& console, DriveView& drives, std::string_view rest) {
    std::string_view source_text = next_word(rest);
    std::string_view target_text = trimmed(rest);
    int copied = 0;
    auto finish = [&] { console.line("        " + std::to_string(copied) + " file(s) copied"); };
    if (source_text.empty()) {
        console.line("Required parameter missing");
        return;
    }
    std::vector<SourceFile> sources;
    bool all;
    DirectoryPlace source_place;
    int error;
    if (gather(drives, source_text, sources, all, source_place, error) <= 0) {
        console.line(error == dos_error::invalid_drive ? std::string("Invalid drive")
                                                       : "File not found - " + std::string(source_text));
        finish();
        return;
    }

    // The destination: a drive or directory (the files keep their names), or a file name.
    DirectoryPlace target_place;
    std::string target_name; // empty: into target_place under each source's name
    FoundEntry found;
    if (target_text.empty()) {
        target_place = drives.current_place(drives.current_drive());
    } else if (drives.resolve_entry(target_text, target_place, found) == dos_error::none && found.is_directory) {
        if (!found.host_name.empty())
            target_place.parts.push_back(found.host_name);
    } else {
        std::string last;
        int e = drives.resolve_parent(target_text, target_place, last);
        if (e == dos_error::invalid_drive) {
            console.line("Invalid drive");
            finish();
            return;
        }
        if (e != dos_error::none) {
            console.line("Path not found - " + std::string(target_text));
            finish();
            return;
        }
        if (!is_creatable_name(last)) {
            console.line("File creation error - " + std::string(target_text));
            finish();
            return;
        }
        if (sources.size() > 1) {
            console.line("Cannot copy several files onto one file - " + std::string(target_text));
            finish();
            return;
        }
        target_name = drives.find_entry(target_place, last, found) == dos_error::none ? found.host_name : last;
    }
    std::string directory = drives.host_path(target_place);

    for (const SourceFile& source : sources) {
        std::string name = target_name.empty() ? source.host_name : target_name;
        std::string shown = target_name.empty() ? joined(target_text, source.dos_name) : std::string(target_text);
        FoundEntry existing;
        bool exists = drives.find_entry(target_place, name, existing) == dos_error::none;
        if (exists) {
            name = existing.host_name;
            if (existing.info.st_dev == source.info.st_dev && existing.info.st_ino == source.info.st_ino) {
                console.line("File cannot be copied onto itself");
                continue;
            }
            if (existing.is_directory) {
                console.line("File creation error - " + shown);
                continue;
            }
            if (!console.ask_yes("Overwrite " + shown + " (Yes/No)?"))
                continue;
            if (!(existing.info.st_mode & S_IWUSR)) {
                console.line("Access denied - " + shown);
                continue;
            }
        }
        if (copy_one(console, source, directory, name, exists, shown) == CopyEnd::copied)
            ++copied;
    }
    finish();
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
