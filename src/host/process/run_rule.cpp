// SPDX-License-Identifier: MIT
#include "host/process/run_rule.h"

#include "host/drives/dos_names.h"
#include "host/drives/drive_view.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace quorel {

// Decides which host file a driver name stands for, and measures the command tail, counting one
// blank before each argument. choose_driver holds the rule and works on a name table;
// choose_installed_driver reads the table of a directory and applies the same rule to it. That
// directory comes from installed_driver_directory, which turns to directory_from_program when the
// environment doesn't set one. An empty directory string means there is none, and leads to no
// driver rather than an error.
std::size_t command_tail_length(const std::vector<std::string>& args) {
    if (args.empty())
        return 0;
    std::size_t length = 0;
    for (const auto& a : args)
        length += 1 + a.size();
    return length;
}

std::optional<DriverFile> choose_driver(const NameTable& table, const std::string& directory,
                                        std::string_view name, std::string_view dos_directory,
                                        ExecResult& refusal) {
    std::optional<DriverFile> refused;
    // The candidate's rank outweighs spelling: an executable match for an earlier name wins over
    // an exact match for a later one. A file that can't be executed doesn't stop the search, so
    // with dsz.com not executable, an executable dsz.exe still runs.
    for (const auto& candidate : run_rule_names(name)) {
        // The exact spelling first, then the others in byte order.
        std::vector<const NameEntry*> matches;
        // Nothing is sorted here: the byte order of the other spellings is the order of
        // table.entries.
        for (const auto& e : table.entries)
            if (equal_ignoring_case(e.host, candidate)) {
                if (e.host == candidate)
                    matches.insert(matches.begin(), &e);
                else
                    matches.push_back(&e);
            }
        for (const NameEntry* e : matches) {
            std::string path = joined_host_path(directory, e->host);
            struct stat st;
            // stat follows links, so a dangling one, or a file gone since the table was read, is
            // passed over. Directories are too, and never count as refused.
            if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
                continue;
            DriverFile file{std::string(e->host), dos_upper(e->host)};
            if (S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0)
                return file;
            // Only the first is kept, so the message names the file that ranked highest.
            if (!refused)
                refused = file;
        }
    }
    refusal = ExecResult{};
    if (refused) {
        refusal.outcome = ExecResult::Outcome::not_executable;
        refusal.program = joined_host_path(directory, refused->host_name);
        refusal.message = refused->shown_name + " is not executable";
    } else {
        refusal.outcome = ExecResult::Outcome::not_found;
        refusal.message = dos_upper(name) + ": no such program in " + std::string(dos_directory);
    }
    return std::nullopt;
}

std::string directory_from_program(std::string_view executable, std::string_view from_program) {
    if (executable.empty() || executable.front() != '/') return {};
    const std::filesystem::path program(executable);
    // "/opt/q/bin/prog" with "../lib" gives "/opt/q/lib". This works on the text alone; links on
    // disk aren't resolved.
    std::string directory = (program.parent_path() / from_program).lexically_normal().string();
    // lexically_normal keeps the slash of a path ending in "." or ".."; messages do without.
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    return directory;
}

std::string installed_driver_directory(const std::map<std::string, std::string>& environment) {
    if (auto own = environment.find("QUOREL_DRIVER_DIR"); own != environment.end()) return own->second;
    std::error_code error;
    const std::filesystem::path running = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return directory_from_program(running.string(), QUOREL_DRIVERS_FROM_PROGRAM);
}

std::optional<DriverFile> choose_installed_driver(const std::string& directory, std::string_view name) {
    if (directory.empty()) return std::nullopt;
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::shared_ptr<const NameTable> table = read_name_table(fd);
    ::close(fd);
    if (!table) return std::nullopt;
    ExecResult ignored;
    // The refusal is dropped, which leaves the caller's own from the earlier search intact.
    return choose_driver(*table, directory, name, directory, ignored);
}

} // namespace quorel
