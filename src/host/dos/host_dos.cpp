// SPDX-License-Identifier: MIT
#include "host/dos/host_dos.h"

#include "host/drives/dos_entries.h"
#include "host/drives/dos_files.h"
#include "host/drives/drive_view.h"
#include "host/process/programs.h"

namespace quorel {

namespace {

// The DOS services as one: the drives and their current directories, the directory entries
// (find, attributes), the files and the programs, each kept by its own room of the host.
class HostDos final : public Dos {
public:
    // Members are built in the order they are declared below, not in the order of this list, so
    // config_ and drives_ exist before the three parts that take *drives_, and entries_ and
    // config_.environment exist before programs_ is given them.
    HostDos(Video& video, Keyboard& keyboard, Display& display, DosConfig config,
            std::unique_ptr<DriveView> drives)
        : config_(std::move(config)), drives_(std::move(drives)), entries_(*drives_, display), files_(*drives_),
          programs_(*drives_, entries_, video, keyboard, display, config_.environment) {}
    HostDos(const HostDos&) = delete;
    HostDos& operator=(const HostDos&) = delete;

    int current_drive() override { return drives_->current_drive(); }
    void select_drive(int drive) override { drives_->select_drive(drive); }
    bool drive_exists(int drive) override { return drives_->drive_exists(drive); }
    // A negative number stands for the current drive. It is replaced before drive_exists is asked,
    // so both the check and the lookup see a real drive number.
    std::string current_directory(int drive) override {
        if (drive < 0)
            drive = drives_->current_drive();
        // A drive that is not mapped answers with the root, a single backslash, so the caller gets
        // no error from here and must ask drive_exists to tell the two cases apart.
        return drives_->drive_exists(drive) ? drives_->current_directory(drive) : "\\";
    }
    std::string getcwd() override { return drives_->current_path(); }
    int change_directory(std::string_view path) override { return drives_->change_directory(path); }

    // A wildcard search that finds something stays in entries_, and the record filled here carries
    // its id. find_next works only with that same record, handed back with its reserved bytes
    // unchanged.
    int find_first(std::string_view pattern, std::uint8_t mask, FindRecord& record) override {
        return entries_.find_first(pattern, mask, record);
    }
    int find_next(FindRecord& record) override { return entries_.find_next(record); }
    int walk_directories(DirectoryWalk& walk) override { return entries_.walk_directories(walk); }
    int get_attributes(std::string_view path, std::uint8_t& attribute) override {
        return entries_.get_attributes(path, attribute);
    }
    int set_attributes(std::string_view path, std::uint8_t attribute) override {
        return entries_.set_attributes(path, attribute);
    }
    int disk_free(int drive, DiskFree& free) override { return files_.disk_free(drive, free); }

    int open(std::string_view path, OpenMode mode, int& handle) override { return files_.open(path, mode, handle); }
    int create(std::string_view path, int& handle) override { return files_.create(path, handle); }
    int create_new(std::string_view path, int& handle) override { return files_.create_new(path, handle); }
    int read(int handle, void* buffer, std::size_t count, std::size_t& done) override {
        return files_.read(handle, buffer, count, done);
    }
    int write(int handle, const void* buffer, std::size_t count, std::size_t& done) override {
        return files_.write(handle, buffer, count, done);
    }
    int seek(int handle, std::int64_t offset, SeekFrom from, std::int64_t& position) override {
        return files_.seek(handle, offset, from, position);
    }
    int close(int handle) override { return files_.close(handle); }
    int remove(std::string_view path) override { return files_.remove(path); }
    int rename(std::string_view from, std::string_view to) override { return files_.rename(from, to); }

    ExecResult exec(std::string_view name, const std::vector<std::string>& args,
                    std::optional<std::size_t> picked = std::nullopt) override {
        return programs_.exec(name, args, picked);
    }
    ExecResult run_shell(std::string_view program, std::string_view argv0) override {
        return programs_.run_shell(program, argv0);
    }
    void run_command(std::string_view command_line) override { programs_.run_command(command_line); }
    // The name must match the map's key exactly, case included. The caller receives its own copy
    // of the value, and an unset name gives nullopt, which differs from a name set to an empty
    // string.
    std::optional<std::string> getenv(std::string_view name) override {
        auto it = config_.environment.find(std::string(name));
        if (it == config_.environment.end())
            return std::nullopt;
        return it->second;
    }

private:
    // Keep this order: each member below is constructed from ones above it, and destruction runs
    // the other way, so the drive view is destroyed only after the entries, files and programs
    // that use it.
    DosConfig config_;
    std::unique_ptr<DriveView> drives_;
    DosEntries entries_;
    DosFiles files_;
    DosPrograms programs_;
};

} // namespace

// The drive view is made first because it alone can fail here; a HostDos is built only around a
// view that reported no error.
std::unique_ptr<Dos> make_host_dos(Video& video, Keyboard& keyboard, Display& display, DosConfig config,
                                   std::string* error) {
    auto drives = std::make_unique<DriveView>(config.drives, config.working_directory);
    // A non-empty error text is the sign of failure. The half-made view is dropped on return, and
    // the reason is copied out only when the caller passed somewhere to put it.
    if (!drives->error().empty()) {
        if (error)
            *error = drives->error();
        return nullptr;
    }
    // config is moved only now, after the view has been built from its drives and working
    // directory; moving it earlier would hand the view emptied fields.
    return std::make_unique<HostDos>(video, keyboard, display, std::move(config), std::move(drives));
}

} // namespace quorel
