// SPDX-License-Identifier: MIT
#include "host/process/picked_list.h"

#include "contract/environment_names.h"
#include "contract/picked_files.h"
#include "host/drives/full_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace quorel {
namespace {

// A new file only the user can read, never through a link.
std::optional<std::string> write_private_file(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return "the list of files cannot be written: " + std::string(std::strerror(errno));
    std::size_t done = 0;
    const int error = write_full(fd, text.data(), text.size(), done);
    // The descriptor is closed even after a failed write, and the result of close counts too,
    // since some file systems report a lost write only then.
    const bool closed = ::close(fd) == 0;
    if (error != 0 || !closed)
        return "the list of files cannot be written: " + std::string(std::strerror(error != 0 ? error : errno));
    return std::nullopt;
}

} // namespace

// Returns nothing on success, else the reason in words. The drive map, the list variables and the
// launch's paths are set only after both files are written, so a failure on the way never points
// the child at a directory that was removed again.
std::optional<std::string> hand_over_picked_list(DriveView& drives, DosEntries& entries,
                                                 const std::vector<std::string>& args,
                                                 const std::vector<std::string>& listed, ChildLaunch& launch) {
    const std::map<int, std::string> map = drives.drive_map();
    const std::optional<int> drive = list_drive([&map](int d) { return map.count(d) != 0; });
    if (!drive) return "every drive letter is taken, so no drive is left for the list of files";
    // The drive is picked afresh from the current map, so arguments that name the list on another
    // letter are refused here, before anything is made on disk.
    if (std::find(args.begin(), args.end(), picked_list_argument(*drive)) == args.end())
        return "the command line does not name the list of files";

    const std::string directory = make_run_directory(launch.environment);
    if (directory.empty()) return "no directory could be made for the list of files";
    // From here on the directory exists, so each failure must return through this. The error code
    // keeps a failed removal from throwing and hiding the real reason.
    auto give_up = [&directory](std::string why) {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
        return std::optional<std::string>(std::move(why));
    };
    // The drivers would read these as more drives.
    if (directory.find_first_of(";=") != std::string::npos)
        return give_up("the temporary directory " + directory + " holds ';' or '=', so it cannot hold the list of files");

    std::vector<PickedEntry> picked;
    picked.reserve(listed.size());
    for (const std::string& dos_path : listed) {
        PickedEntry entry{dos_path, {}, {}};
        // A path that finds no file still gets its entry, with the host path and id left empty, so
        // `picked` keeps the count and order of `listed`.
        if (auto named = entries.named_file({dos_path})) {
            entry.host_path = named->host_path;
            entry.id = named->id;
        }
        picked.push_back(std::move(entry));
    }
    const std::string list_path = directory + "/" + std::string(picked_list_name);
    const std::string ids_path = directory + "/" + std::string(picked_identities_name);
    if (auto why = write_private_file(list_path, format_picked_list(picked))) return give_up(*why);
    // If this second file fails, the list already written goes with the directory.
    if (auto why = write_private_file(ids_path, format_picked_identities(picked))) return give_up(*why);

    // A copy takes the extra drive: the child sees the directory as a drive, while the map held by
    // `drives` stays as it was.
    std::map<int, std::string> child_map = map;
    child_map[*drive] = directory;
    set_variable(launch.environment, drives_variable, format_drive_map(child_map));
    set_variable(launch.environment, picked_list_variable, list_path);
    set_variable(launch.environment, picked_identities_variable, ids_path);
    // Nothing can return a failure any more, so the launch now carries the directory and both
    // files in place of `give_up`.
    launch.run_directory = directory;
    launch.temporary_files.push_back(list_path);
    launch.temporary_files.push_back(ids_path);
    return std::nullopt;
}

} // namespace quorel
