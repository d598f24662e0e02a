#include "host/dos/host_dos.h"

#include "host/drives/dos_attributes.h"
#include "host/drives/dos_names.h"
#include "host/drives/drive_view.h"
#include "host/drives/named_file.h"
#include "host/process/child_process.h"
#include "host/process/command_interpreter.h"
#include "host/process/driver_reports.h"
#include "host/process/run_rule.h"

#include <fcntl.h>
#include <dirent.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <list>
#include <sstream>
#include <tuple>

namespace quorel {

namespace {

int dos_error_of(int error, int missing = dos_error::file_not_found) {
    switch (error) {
    case ENOENT: return missing;
    case ENOTDIR: return dos_error::path_not_found;
    case EMFILE:
    case ENFILE: return dos_error::too_many_open_files;
    case ENOSPC:
    case EDQUOT: return dos_error::disk_full;
    case EIO: return dos_error::write_fault;
    case EEXIST: return dos_error::file_exists;
    default: return dos_error::access_denied;
    }
}


constexpr std::uint8_t search_magic = 0xD7;
constexpr std::size_t most_open_searches = 32;
constexpr int first_handle = 5, most_handles = 255;

struct Search {
    std::uint32_t id = 0;
    int drive = 0;
    std::string directory; // host path
    int fd = -1;
    std::shared_ptr<const NameTable> table;
    std::size_t next = 0;
    int dots_left = 0; // "." and ".." still to come
    PlaceInfo place_info;
    std::string pattern;
    std::uint8_t mask = 0;
    bool stored_bits = false;
};

class HostDos final : public Dos {
public:
    HostDos(Video& video, Keyboard& keyboard, Display& display, DosConfig config,
            std::unique_ptr<DriveView> drives)
        : video_(video), keyboard_(keyboard), display_(display), config_(std::move(config)),
          drives_(std::move(drives)) {
        for (const auto& [drive, root] : drives_->drive_map())
            stored_bits_[drive] = keeps_extended_attributes(root);
    }
    ~HostDos() override {
        for (auto& s : searches_)
            ::close(s.fd);
        for (auto& [handle, fd] : handles_)
            ::close(fd);
    }

    int current_drive() override { return drives_->current_drive(); }
    void select_drive(int drive) override { drives_->select_drive(drive); }
    bool drive_exists(int drive) override { return drives_->drive_exists(drive); }
    std::string current_directory(int drive) override {
        if (drive < 0)
            drive = drives_->current_drive();
        return drives_->drive_exists(drive) ? drives_->current_directory(drive) : "\\";
    }
    std::string getcwd() override {
        int drive = drives_->current_drive();
        return std::string(1, static_cast<char>('A' + drive)) + ":" + drives_->current_directory(drive);
    }
    int change_directory(std::string_view path) override { return drives_->change_directory(path); }

    int find_first(std::string_view pattern, std::uint8_t mask, FindRecord& record) override;
    int find_next(FindRecord& record) override;
    int get_attributes(std::string_view path, std::uint8_t& attribute) override;
    int set_attributes(std::string_view path, std::uint8_t attribute) override;
    int disk_free(int drive, DiskFree& free) override;

    int open(std::string_view path, OpenMode mode, int& handle) override;
    int create(std::string_view path, int& handle) override;
    int create_new(std::string_view path, int& handle) override;
    int read(int handle, void* buffer, std::size_t count, std::size_t& done) override;
    int write(int handle, const void* buffer, std::size_t count, std::size_t& done) override;
    int seek(int handle, std::int64_t offset, SeekFrom from, std::int64_t& position) override;
    int close(int handle) override;
    int remove(std::string_view path) override;
    int rename(std::string_view from, std::string_view to) override;

    ExecResult exec(std::string_view name, const std::vector<std::string>& args) override;
    ExecResult run_shell(std::string_view program, std::string_view argv0) override;
    void run_command(std::string_view command_line) override {
        run_dos_command(command_line, *drives_, video_, keyboard_);
    }
    std::optional<std::string> getenv(std::string_view name) override {
        auto it = config_.environment.find(std::string(name));
        if (it == config_.environment.end())
            return std::nullopt;
        return it->second;
    }

private:
    bool next_entry(Search& search, FindRecord& record);
    void fill(FindRecord& record, const Search& search, std::string_view dos_name, const struct stat& info,
              std::uint8_t attribute);
    std::vector<std::string> child_environment() const;
    void keep_shown(const std::string& directory, std::shared_ptr<const NameTable> table);
    void note_shown(const Search& search, const struct stat& info);
    std::optional<NamedFile> named_file(const std::vector<std::string>& args);
    int add_handle(int fd, int& handle);
    int fd_of(int handle) const {
        auto it = handles_.find(handle);
        return it == handles_.end() ? -1 : it->second;
    }

    Video& video_;
    Keyboard& keyboard_;
    Display& display_;
    DosConfig config_;
    std::unique_ptr<DriveView> drives_;
    std::map<int, bool> stored_bits_;
    std::list<Search> searches_; // newest first
    // The names of the directories listed last, as the user saw them: a command line names a
    // file by the alias its line showed, even when a newer file has taken that alias since.
    struct Shown {
        std::string directory;
        std::shared_ptr<const NameTable> table;
        std::vector<std::pair<dev_t, ino_t>> files; // by table entry, of each one listed ({0, 0} none)
    };
    std::list<Shown> shown_; // newest first
    std::uint32_t next_search_id_ = 1;
    std::map<int, int> handles_;
};

// --- find -----------------------------------------------------------------------------------

// The part of a path after its last separator (and drive).
std::string_view last_part_of(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':')
        path.remove_prefix(2);
    std::size_t slash = path.find_last_of("\\/");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool passes_mask(std::uint8_t attribute, std::uint8_t mask) {
    constexpr std::uint8_t asked_only = dos_attr::hidden | dos_attr::system | dos_attr::directory;
    return (attribute & asked_only & ~mask) == 0;
}

void HostDos::fill(FindRecord& record, const Search& search, std::string_view dos_name, const struct stat& info,
                   std::uint8_t attribute) {
    record = FindRecord{};
    std::memcpy(record.reserved, &search.id, sizeof search.id);
    record.reserved[4] = search_magic;
    record.attribute = attribute;
    pack_dos_time(info.st_mtim.tv_sec, record.time, record.date);
    std::uint64_t size = S_ISDIR(info.st_mode) ? 0 : static_cast<std::uint64_t>(info.st_size);
    record.full_size = size;
    record.size = size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size);
    std::size_t n = std::min(dos_name.size(), sizeof record.name - 1);
    std::memcpy(record.name, dos_name.data(), n);
    record.name[n] = '\0';
}

bool HostDos::next_entry(Search& search, FindRecord& record) {
    while (search.dots_left > 0) {
        bool dot = search.dots_left == 2;
        --search.dots_left;
        std::string_view name = dot ? "." : "..";
        struct stat info = dot ? search.place_info.here : search.place_info.parent;
        if (!dot && !search.place_info.parent_known && ::fstatat(search.fd, "..", &info, 0) != 0)
            continue;
        if (!matches_dos_pattern(search.pattern, name))
            continue;
        fill(record, search, name, info, dos_attribute(info, {}, 0));
        return true;
    }
    const auto& entries = search.table->entries;
    const dev_t device = drives_->root_device(search.drive);
    const bool want_hidden = search.mask & dos_attr::hidden;
    const bool want_directories = search.mask & dos_attr::directory;
    while (search.next < entries.size()) {
        const NameEntry& e = entries[search.next++];
        if (!matches_dos_pattern(search.pattern, e.dos))
            continue;
        if (e.host.front() == '.' && !want_hidden)
            continue;
        if (e.type == DT_DIR && !want_directories)
            continue;
        struct stat info;
        if (::fstatat(search.fd, e.host.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        bool link = S_ISLNK(info.st_mode);
        if (link && ::fstatat(search.fd, e.host.c_str(), &info, 0) != 0)
            continue; // a broken link
        if (S_ISDIR(info.st_mode) && (link || info.st_dev != device))
            continue; // not part of this drive
        if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode))
            continue;
        std::uint8_t stored = 0;
        if (search.stored_bits) {
            stored = read_stored_bits(joined_host_path(search.directory, e.host), link);
        }
        std::uint8_t attribute = dos_attribute(info, e.host, stored);
        if (!passes_mask(attribute, search.mask))
            continue;
        fill(record, search, e.dos, info, attribute);
        note_shown(search, info);
        return true;
    }
    return false;
}

int HostDos::find_first(std::string_view pattern, std::uint8_t mask, FindRecord& record) {
    DirectoryPlace place;
    std::string last;
    Search search;
    if (last_part_of(pattern).empty() || has_wildcards(last_part_of(pattern))) {
        // A listing: the directory comes back open for reading.
        if (int e = drives_->resolve_parent(pattern, place, last, &search.place_info, &search.fd))
            return e;
    } else if (int e = drives_->resolve_parent(pattern, place, last, &search.place_info)) {
        return e;
    }
    if (last.empty()) {
        if (search.fd >= 0)
            ::close(search.fd);
        return dos_error::no_more_files;
    }
    search.id = next_search_id_++;
    search.drive = place.drive;
    search.directory = drives_->host_path(place);
    search.mask = mask;
    search.stored_bits = stored_bits_[place.drive];

    if (!has_wildcards(last)) {
        FoundEntry found;
        if (drives_->find_entry(place, last, found, &search.place_info.here))
            return dos_error::no_more_files;
        std::uint8_t stored = 0;
        std::string path = drives_->host_path(place, found.host_name);
        if (search.stored_bits)
            stored = read_stored_bits(path, true);
        std::uint8_t attribute = dos_attribute(found.info, found.host_name, stored);
        if (!passes_mask(attribute, mask))
            return dos_error::no_more_files;
        fill(record, search, drives_->dos_name_of(place, found.host_name), found.info, attribute);
        return dos_error::none; // the search ends here: find_next knows no such id
    }

    search.pattern = last;
    if (search.fd >= 0)
        search.table = drives_->names().table(search.directory, search.place_info.here, search.fd);
    if (search.table)
        keep_shown(search.directory, search.table);
    if (!search.table) { // an unreadable directory ends its listing at once
        if (search.fd >= 0)
            ::close(search.fd);
        return dos_error::no_more_files;
    }
    search.dots_left = (!place.parts.empty() && (mask & dos_attr::directory)) ? 2 : 0;
    if (!next_entry(search, record)) {
        ::close(search.fd);
        return dos_error::no_more_files;
    }
    searches_.push_front(std::move(search));
    if (searches_.size() > most_open_searches) {
        ::close(searches_.back().fd);
        searches_.pop_back();
    }
    return dos_error::none;
}

int HostDos::find_next(FindRecord& record) {
    std::uint32_t id;
    std::memcpy(&id, record.reserved, sizeof id);
    if (record.reserved[4] != search_magic)
        return dos_error::no_more_files;
    for (auto it = searches_.begin(); it != searches_.end(); ++it) {
        if (it->id != id)
            continue;
        if (next_entry(*it, record))
            return dos_error::none;
        ::close(it->fd);
        searches_.erase(it);
        return dos_error::no_more_files;
    }
    return dos_error::no_more_files;
}

// --- attributes and free space --------------------------------------------------------------

int HostDos::get_attributes(std::string_view path, std::uint8_t& attribute) {
    DirectoryPlace place;
    FoundEntry found;
    if (int e = drives_->resolve_entry(path, place, found))
        return e;
    std::string host = drives_->host_path(place, found.host_name);
    std::uint8_t stored = stored_bits_[place.drive] ? read_stored_bits(host, true) : 0;
    attribute = dos_attribute(found.info, found.host_name, stored);
    return dos_error::none;
}

int HostDos::set_attributes(std::string_view path, std::uint8_t attribute) {
    DirectoryPlace place;
    FoundEntry found;
    if (int e = drives_->resolve_entry(path, place, found))
        return e;
    attribute &= static_cast<std::uint8_t>(~(dos_attr::volume | dos_attr::directory)); // not settable
    std::string host = drives_->host_path(place, found.host_name);
    bool dot_name = !found.host_name.empty() && found.host_name.front() == '.';
    if (dot_name && !(attribute & dos_attr::hidden))
        return dos_error::access_denied; // a name beginning with a dot is always hidden
    std::uint8_t stored = stored_bits_[place.drive] ? read_stored_bits(host, true) : 0;
    std::uint8_t wanted = attribute & stored_attribute_bits;
    if (dot_name && !(stored & dos_attr::hidden))
        wanted &= static_cast<std::uint8_t>(~dos_attr::hidden); // hidden by its name alone
    if (wanted != stored) {
        if (!stored_bits_[place.drive])
            return dos_error::access_denied;
        if (int error = write_stored_bits(host, wanted))
            return error == ENOTSUP ? dos_error::access_denied : dos_error_of(error);
    }
    mode_t mode = found.info.st_mode & 07777;
    mode_t new_mode = (attribute & dos_attr::read_only) ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH))
                                                        : (mode | S_IWUSR);
    if (new_mode != mode && ::chmod(host.c_str(), new_mode) != 0)
        return dos_error_of(errno);
    return dos_error::none;
}

int HostDos::disk_free(int drive, DiskFree& free) {
    if (drive < 0)
        drive = drives_->current_drive();
    if (!drives_->drive_exists(drive))
        return dos_error::invalid_drive;
    struct statvfs fs;
    if (::statvfs(drives_->root(drive).c_str(), &fs) != 0)
        return dos_error::invalid_drive;
    free.bytes_per_cluster = static_cast<std::uint32_t>(fs.f_frsize ? fs.f_frsize : fs.f_bsize);
    free.total_clusters = fs.f_blocks;
    free.free_clusters = fs.f_bavail;
    return dos_error::none;
}

// --- files ----------------------------------------------------------------------------------

int HostDos::add_handle(int fd, int& handle) {
    for (int h = first_handle; h < first_handle + most_handles; ++h) {
        if (!handles_.count(h)) {
            handles_.emplace(h, fd);
            handle = h;
            return dos_error::none;
        }
    }
    ::close(fd);
    return dos_error::too_many_open_files;
}

int HostDos::open(std::string_view path, OpenMode mode, int& handle) {
    DirectoryPlace place;
    FoundEntry found;
    if (int e = drives_->resolve_entry(path, place, found))
        return e;
    if (found.is_directory)
        return dos_error::access_denied;
    // Read-only is the owner's write permission, for every user (root too, as on DOS).
    if (mode != OpenMode::read && !(found.info.st_mode & S_IWUSR))
        return dos_error::access_denied;
    int flags = mode == OpenMode::read ? O_RDONLY : mode == OpenMode::write ? O_WRONLY : O_RDWR;
    int fd = ::open(drives_->host_path(place, found.host_name).c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return dos_error_of(errno);
    return add_handle(fd, handle);
}

int HostDos::create(std::string_view path, int& handle) {
    DirectoryPlace place;
    std::string last;
    if (int e = drives_->resolve_parent(path, place, last))
        return e;
    FoundEntry found;
    std::string name = last;
    if (drives_->find_entry(place, last, found) == dos_error::none) {
        if (found.is_directory || !(found.info.st_mode & S_IWUSR))
            return dos_error::access_denied;
        name = found.host_name;
    } else if (!is_creatable_name(last)) {
        return dos_error::path_not_found;
    }
    int fd = ::open(drives_->host_path(place, name).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return dos_error_of(errno, dos_error::path_not_found);
    return add_handle(fd, handle);
}

int HostDos::create_new(std::string_view path, int& handle) {
    DirectoryPlace place;
    std::string last;
    if (int e = drives_->resolve_parent(path, place, last))
        return e;
    FoundEntry found;
    if (drives_->find_entry(place, last, found) == dos_error::none)
        return dos_error::file_exists; // under any case or alias
    if (!is_creatable_name(last))
        return dos_error::path_not_found;
    // O_EXCL: never an existing file, nor through a link of any kind.
    int fd = ::open(drives_->host_path(place, last).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return dos_error_of(errno, dos_error::path_not_found);
    return add_handle(fd, handle);
}

int HostDos::read(int handle, void* buffer, std::size_t count, std::size_t& done) {
    done = 0;
    int fd = fd_of(handle);
    if (fd < 0)
        return dos_error::invalid_handle;
    while (done < count) {
        ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return dos_error_of(errno);
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return dos_error::none;
}

int HostDos::write(int handle, const void* buffer, std::size_t count, std::size_t& done) {
    done = 0;
    int fd = fd_of(handle);
    if (fd < 0)
        return dos_error::invalid_handle;
    while (done < count) {
        ssize_t n = ::write(fd, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return dos_error_of(errno);
        done += static_cast<std::size_t>(n);
    }
    return dos_error::none;
}

int HostDos::seek(int handle, std::int64_t offset, SeekFrom from, std::int64_t& position) {
    int fd = fd_of(handle);
    if (fd < 0)
        return dos_error::invalid_handle;
    int whence = from == SeekFrom::start ? SEEK_SET : from == SeekFrom::current ? SEEK_CUR : SEEK_END;
    off_t at = ::lseek(fd, static_cast<off_t>(offset), whence);
    if (at < 0)
        return dos_error::access_denied;
    position = at;
    return dos_error::none;
}

int HostDos::close(int handle) {
    auto it = handles_.find(handle);
    if (it == handles_.end())
        return dos_error::invalid_handle;
    int result = ::close(it->second) == 0 ? dos_error::none : dos_error_of(errno);
    handles_.erase(it);
    return result;
}

int HostDos::remove(std::string_view path) {
    DirectoryPlace place;
    FoundEntry found;
    if (int e = drives_->resolve_entry(path, place, found))
        return e;
    if (found.is_directory || !(found.info.st_mode & S_IWUSR))
        return dos_error::access_denied;
    if (::unlink(drives_->host_path(place, found.host_name).c_str()) != 0)
        return dos_error_of(errno);
    return dos_error::none;
}

int HostDos::rename(std::string_view from, std::string_view to) {
    DirectoryPlace from_place, to_place;
    FoundEntry source, target;
    if (int e = drives_->resolve_entry(from, from_place, source))
        return e;
    if (source.host_name.empty())
        return dos_error::access_denied; // a drive's root
    std::string last;
    if (int e = drives_->resolve_parent(to, to_place, last))
        return e;
    if (to_place.drive != from_place.drive)
        return dos_error::access_denied;
    std::string name = last;
    if (drives_->find_entry(to_place, last, target) == dos_error::none) {
        name = target.host_name;
        if (target.is_directory && !source.is_directory)
            return dos_error::access_denied;
    } else if (!is_creatable_name(last)) {
        return dos_error::path_not_found;
    }
    if (::rename(drives_->host_path(from_place, source.host_name).c_str(),
                 drives_->host_path(to_place, name).c_str()) != 0)
        return dos_error_of(errno, dos_error::path_not_found);
    return dos_error::none;
}

// --- programs -------------------------------------------------------------------------------

void HostDos::keep_shown(const std::string& directory, std::shared_ptr<const NameTable> table) {
    constexpr std::size_t most_kept = 8;
    for (auto it = shown_.begin(); it != shown_.end(); ++it) {
        if (it->directory == directory) {
            shown_.erase(it);
            break;
        }
    }
    const std::size_t count = table->entries.size();
    shown_.push_front(Shown{directory, std::move(table), std::vector<std::pair<dev_t, ino_t>>(count)});
    if (shown_.size() > most_kept)
        shown_.pop_back();
}

void HostDos::note_shown(const Search& search, const struct stat& info) {
    for (Shown& shown : shown_) {
        if (shown.table == search.table) {
            shown.files[search.next - 1] = {info.st_dev, info.st_ino};
            return;
        }
    }
}

// The first argument that is a DOS path of an existing file (or of a file the user saw listed),
// with the host file behind it: the one its listed name stood for, else the one it names now.
std::optional<NamedFile> HostDos::named_file(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg.find('\\') == std::string::npos)
            continue;
        DirectoryPlace place;
        std::string last;
        if (drives_->resolve_parent(arg, place, last) != dos_error::none || last.empty())
            continue;
        const std::string directory = drives_->host_path(place);
        const NameEntry* shown = nullptr;
        struct stat listed {};
        for (const Shown& s : shown_) {
            if (s.directory == directory) {
                shown = find_name(*s.table, last);
                if (shown) {
                    std::tie(listed.st_dev, listed.st_ino) = s.files[static_cast<std::size_t>(shown - s.table->entries.data())];
                }
                break;
            }
        }
        FoundEntry found;
        if (drives_->find_entry(place, shown ? shown->host : last, found) == dos_error::none)
            return NamedFile{arg, drives_->host_path(place, found.host_name),
                             file_id_of(listed.st_ino != 0 ? listed : found.info)};
        if (shown) // listed, and gone since: nothing else may be sent under its name
            return NamedFile{arg, drives_->host_path(place, shown->host), {}};
    }
    return std::nullopt;
}

std::vector<std::string> HostDos::child_environment() const {
    std::map<std::string, std::string> environment = config_.environment;
    environment["QUOREL_DRIVES"] = format_drive_map(drives_->drive_map());
    for (const char* name : {named_file_dos_variable, named_file_host_variable, named_file_id_variable})
        environment.erase(name); // only a driver's own command line names its file
    std::vector<std::string> out;
    for (const auto& [name, value] : environment)
        out.push_back(name + "=" + value);
    return out;
}

ExecResult HostDos::exec(std::string_view name, const std::vector<std::string>& args) {
    int drive = drives_->current_drive();
    const DirectoryPlace& place = drives_->current_place(drive);
    std::string directory = drives_->host_path(place);
    ExecResult refusal;
    std::shared_ptr<const NameTable> table = drives_->names_of(place);
    NameTable none;
    auto file = choose_driver(table ? *table : none, directory, name, getcwd(), refusal);
    // Only a directory without a driver of that name falls back to the installed one.
    std::string program_directory = directory;
    if (!file && refusal.outcome == ExecResult::Outcome::not_found) {
        program_directory = installed_driver_directory(config_.environment);
        file = choose_installed_driver(program_directory, name);
    }
    if (!file)
        return refusal;
    ChildLaunch launch;
    launch.program = joined_host_path(program_directory, file->host_name);
    launch.shown_name = file->shown_name;
    if (command_tail_length(args) > command_tail_limit) {
        ExecResult result;
        result.outcome = ExecResult::Outcome::tail_too_long;
        result.program = launch.program;
        result.message = "the command line is longer than 125 characters";
        return result;
    }
    launch.arguments.emplace_back(name);
    launch.arguments.insert(launch.arguments.end(), args.begin(), args.end());
    launch.working_directory = directory;
    launch.environment = child_environment();
    if (auto named = named_file(args)) {
        launch.environment.push_back(std::string(named_file_dos_variable) + "=" + named->dos_path);
        launch.environment.push_back(std::string(named_file_host_variable) + "=" + named->host_path);
        launch.environment.push_back(std::string(named_file_id_variable) + "=" + named->id);
    }

    launch.own_temporary_directory = true;

    // The driver's log and its note: files of this run, read back without blocking.
    DriverReports reports(config_.environment, directory, launch.environment);
    launch.temporary_files = reports.private_files();
    ExecResult result = run_child(launch, display_);
    reports.collect(result);
    return result;
}

ExecResult HostDos::run_shell(std::string_view program, std::string_view argv0) {
    std::string path(program);
    if (path.find('/') == std::string::npos) {
        auto it = config_.environment.find("PATH");
        std::string search = it != config_.environment.end() ? it->second : "/usr/bin:/bin";
        std::string chosen;
        std::size_t at = 0;
        while (chosen.empty() && at <= search.size()) {
            std::size_t end = search.find(':', at);
            if (end == std::string::npos)
                end = search.size();
            std::string dir = search.substr(at, end - at);
            at = end + 1;
            std::string candidate = (dir.empty() ? "." : dir) + "/" + path;
            struct stat st;
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
                chosen = candidate;
        }
        if (chosen.empty()) {
            ExecResult result;
            result.outcome = ExecResult::Outcome::not_found;
            result.program = path;
            result.message = path + ": no such program along PATH";
            return result;
        }
        path = chosen;
    }
    ChildLaunch launch;
    launch.program = path;
    launch.shown_name = path;
    launch.arguments = {std::string(argv0)};
    launch.working_directory = drives_->host_path(drives_->current_place(drives_->current_drive()));
    launch.environment = child_environment();
    return run_child(launch, display_);
}

} // namespace

std::unique_ptr<Dos> make_host_dos(Video& video, Keyboard& keyboard, Display& display, DosConfig config,
                                   std::string* error) {
    auto drives = std::make_unique<DriveView>(config.drives, config.working_directory);
    if (!drives->error().empty()) {
        if (error)
            *error = drives->error();
        return nullptr;
    }
    return std::make_unique<HostDos>(video, keyboard, display, std::move(config), std::move(drives));
}

} // namespace quorel
