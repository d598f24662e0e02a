// SPDX-License-Identifier: MIT
// The file a driver's command line names, as the user saw it: Quorel hands the driver the host
// file behind the DOS path it built, and the driver sends that very file or refuses.
// Between the listing the user chose from and the driver's own look at the directory, a new
// file can take over an alias (aliases are numbered in host-name order), so the driver's
// lookup alone could name another file.
#pragma once

#include "contract/environment_names.h"
#include "host/drives/drive_view.h"

#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quorel {

// The environment variables that carry it (contract/environment_names.h).
inline constexpr const char* named_file_dos_variable = picked_dos_variable;
inline constexpr const char* named_file_host_variable = picked_host_variable;
inline constexpr const char* named_file_id_variable = picked_id_variable;

struct NamedFile {
    std::string dos_path;
    std::string host_path;
    std::string id; // empty when the file could not be looked at
};

// "DEVICE:INODE" of a file's stat.
std::string file_id_of(const struct stat& info);

// The named file the environment describes, when it describes one.
std::optional<NamedFile> named_file_from(const std::map<std::string, std::string>& environment);

// Whether `resolved` (the host path this process found for `dos_path`) is the file `named`
// stands for; nothing when it is, else the reason in words. A path other than the one named
// is never accepted, not even a file with the same contents.
std::optional<std::string> named_file_mismatch(const NamedFile& named, std::string_view dos_path,
                                               const std::string& resolved);

} // namespace quorel
