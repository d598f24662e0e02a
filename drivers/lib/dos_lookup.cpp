// SPDX-License-Identifier: MIT
#include "drivers/lib/dos_lookup.h"

#include "contract/environment_names.h"
#include "host/drives/host_path.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>

namespace quorel {

// Builds a DosLookup from the environment and turns DOS paths into host paths with it. This
// factory only gathers the variables and the working directory, then hands them to over, which
// parses the drive map, opens the DriveView and works out the picked file. Either step answers
// null with the reason in error, so a lookup that exists has usable drives. After that,
// file_to_send goes through host_path and adds the check of the picked file.
std::unique_ptr<DosLookup> DosLookup::from_environment(std::string& error) {
    const char* map_text = std::getenv(drives_variable);
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) {
        error = "the working directory cannot be read";
        return nullptr;
    }
    std::map<std::string, std::string> environment;
    // A variable that is not set stays out of the map, so it remains distinct from one set to
    // empty text.
    for (const char* name : {picked_dos_variable, picked_host_variable, picked_id_variable})
        if (const char* value = std::getenv(name)) environment[name] = value;
    return over(map_text ? map_text : "", cwd, environment, error);
}

std::unique_ptr<DosLookup> DosLookup::over(std::string_view map_text, const std::string& working_directory,
                                           const std::map<std::string, std::string>& environment,
                                           std::string& error) {
    auto map = parse_drive_map(map_text, &error);
    if (!map) return nullptr;
    auto drives = std::make_unique<DriveView>(*map, working_directory);
    // The DriveView constructor reports trouble through error() and not by failing, so it must be
    // asked before the drives are handed on.
    if (!drives->error().empty()) {
        error = drives->error();
        return nullptr;
    }
    return std::make_unique<DosLookup>(std::move(drives), named_file_from(environment));
}

std::optional<std::string> DosLookup::host_path(std::string_view dos_path, bool directory, std::string& error) {
    return host_path_of(*drives_, dos_path, directory, &error);
}

std::optional<std::string> DosLookup::file_to_send(std::string_view dos_path, std::string& error) {
    auto path = host_path(dos_path, false, error);
    if (!path) return std::nullopt;
    // The identity check runs only when the path is spelled exactly like the picked one, byte for
    // byte; other paths are answered as host_path found them.
    if (picked_ && picked_->dos_path == dos_path) {
        if (auto why = named_file_mismatch(*picked_, dos_path, *path)) {
            error = *why;
            return std::nullopt;
        }
    }
    return path;
}

} // namespace quorel
