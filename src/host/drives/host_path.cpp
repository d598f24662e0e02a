// SPDX-License-Identifier: MIT
#include "host/drives/host_path.h"

#include "platform/dos.h"

#include <sys/stat.h>

namespace quorel {

// Turns a DOS path into the host path a driver is given, or into no value and a reason. A
// directory must resolve completely; for anything else the parent is resolved first and the last
// part is looked up in it, so an existing file comes back under its host name and a free name is
// appended as typed. Refusals share one helper, which fills the caller's string when there is one.
static std::optional<std::string> refuse(std::string* error, std::string why) {
    if (error)
        *error = std::move(why);
    return std::nullopt;
}

// Only a colon in second place marks a drive: "D:\X" gives "D:", while "X" gives the general
// wording.
static std::string drive_named(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':')
        return std::string(path.substr(0, 2));
    return "the current drive";
}

std::optional<std::string> host_path_of(DriveView& drives, std::string_view dos_path, bool directory,
                                        std::string* error) {
    DirectoryPlace place;
    std::string typed(dos_path);
    if (directory) {
        int e = drives.resolve_directory(dos_path, place);
        if (e == dos_error::invalid_drive)
            return refuse(error, typed + ": there is no drive " + drive_named(dos_path));
        if (e != dos_error::none)
            return refuse(error, typed + ": no such directory");
        return drives.host_path(place);
    }
    std::string last;
    int e = drives.resolve_parent(dos_path, place, last);
    if (e == dos_error::invalid_drive)
        return refuse(error, typed + ": there is no drive " + drive_named(dos_path));
    if (e != dos_error::none)
        return refuse(error, typed + ": its directory does not exist");
    // With no last part to look up, the place itself is the answer.
    if (last.empty())
        return drives.host_path(place);
    FoundEntry found;
    if (drives.find_entry(place, last, found) == dos_error::none)
        return drives.host_path(place, found.host_name);
    // Something the drive does not show (a link out of the drive, a device) is never handed
    // on under its name: a driver would read or write through it.
    std::string path = drives.host_path(place, last);
    struct stat st;
    const auto table = drives.names_of(place);
    // lstat sees a dangling link too, which stat would report as missing. The table lookup also
    // catches a name typed as an alias or in another case, which lstat may miss.
    if (::lstat(path.c_str(), &st) == 0 || (table && find_name(*table, last)))
        return refuse(error, typed + ": not a file of the drive");
    return path;
}

} // namespace quorel
