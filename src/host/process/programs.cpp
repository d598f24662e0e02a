// SPDX-License-Identifier: MIT
#include "host/process/programs.h"

#include "host/drives/named_file.h"
#include "host/process/child_process.h"
#include "host/process/command_interpreter.h"
#include "host/process/driver_reports.h"
#include "host/process/run_rule.h"

#include <sys/stat.h>
#include <unistd.h>

namespace quorel {

// Starts programs on behalf of DOS: a driver picked by name, a host program found along PATH, or a
// command line passed on to run_dos_command. exec and run_shell both fill a ChildLaunch, with the
// current drive's directory as working directory and child_environment as the base of its
// variables, and hand it to run_child. Only exec goes on to add the picked file's variables and
// the report files, which have to be in the launch before the run and are collected after it. A
// program that can't be found comes back as an ExecResult with a message, without anything being
// started.
std::vector<std::string> DosPrograms::child_environment() const {
    std::map<std::string, std::string> environment = environment_;
    environment["QUOREL_DRIVES"] = format_drive_map(drives_->drive_map());
    // Values inherited from Quorel's own environment would otherwise reach every child. With them
    // gone, exec can append its own without making duplicates.
    for (const char* name : {named_file_dos_variable, named_file_host_variable, named_file_id_variable})
        environment.erase(name); // only a driver's own command line names its file
    std::vector<std::string> out;
    for (const auto& [name, value] : environment)
        out.push_back(name + "=" + value);
    return out;
}

ExecResult DosPrograms::exec(std::string_view name, const std::vector<std::string>& args,
                             std::optional<std::size_t> picked) {
    int drive = drives_->current_drive();
    const DirectoryPlace& place = drives_->current_place(drive);
    std::string directory = drives_->host_path(place);
    ExecResult refusal;
    // The table may be null; the empty one then stands in, so the search ends in not_found and the
    // installed drivers still get their turn.
    std::shared_ptr<const NameTable> table = drives_->names_of(place);
    NameTable none;
    auto file = choose_driver(table ? *table : none, directory, name, drives_->current_path(), refusal);
    // Only a directory without a driver of that name falls back to the installed one.
    std::string program_directory = directory;
    if (!file && refusal.outcome == ExecResult::Outcome::not_found) {
        // Replaced even if the next lookup fails, because the refusal names this directory too.
        // The child still works in `directory`, wherever its program lies.
        program_directory = installed_driver_directory(environment_);
        file = choose_installed_driver(program_directory, name);
    }
    if (!file) {
        // Every directory searched is named, so a driver installed elsewhere can be found.
        if (refusal.outcome == ExecResult::Outcome::not_found && !program_directory.empty())
            refusal.message += ", nor in " + program_directory;
        return refusal;
    }
    ChildLaunch launch;
    launch.program = joined_host_path(program_directory, file->host_name);
    launch.shown_name = file->shown_name;
    // The limit counts a blank before each argument but not the driver's name: a single argument
    // of 124 bytes makes 125 and passes, one of 125 makes 126 and is refused.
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
    // The picked file as the launch names it, never guessed from the arguments.
    if (auto named = picked && *picked < args.size() ? entries_->named_file(args[*picked]) : std::nullopt) {
        launch.environment.push_back(std::string(named_file_dos_variable) + "=" + named->dos_path);
        launch.environment.push_back(std::string(named_file_host_variable) + "=" + named->host_path);
        launch.environment.push_back(std::string(named_file_id_variable) + "=" + named->id);
    }

    launch.own_temporary_directory = true;

    // The driver's log and its note: files of this run, read back without blocking.
    DriverReports reports(environment_, directory, launch.environment);
    launch.temporary_files = reports.private_files();
    ExecResult result = run_child(launch, display_);
    reports.collect(result);
    return result;
}

// A program containing a slash is taken as given, with no check here; any other is looked up along
// PATH, and the first regular file this process may execute wins.
ExecResult DosPrograms::run_shell(std::string_view program, std::string_view argv0) {
    std::string path(program);
    if (path.find('/') == std::string::npos) {
        auto it = environment_.find("PATH");
        std::string search = it != environment_.end() ? it->second : "/usr/bin:/bin";
        std::string chosen;
        std::size_t at = 0;
        // The `<=` lets an empty last entry count: for "/bin:" the second round starts at 5, the
        // size, and yields an empty entry, searched as ".". A PATH set to nothing likewise gives
        // one round in ".", not the default list.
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

// Nothing is returned, so the caller learns no outcome from here. The lookup captures `this` and
// lets the interpreter ask for a file's identity by its DOS path.
void DosPrograms::run_command(std::string_view command_line) {
    const ListedFileLookup listed = [this](std::string_view dos_path) {
        return entries_->named_file({std::string(dos_path)});
    };
    run_dos_command(command_line, *drives_, video_, keyboard_, &display_, listed);
}

} // namespace quorel
