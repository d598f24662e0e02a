// SPDX-License-Identifier: MIT
// The DOS paths of the command line as host paths, over the drives Quorel sees
// (QUOREL_DRIVES and the working directory). The picked file (QUOREL_FILE and its host path
// and id) is given only while it is still the very file Quorel meant, so a directory changed
// meanwhile (a new file took its alias, it was replaced or removed) sends nothing.
#pragma once

#include "host/drives/drive_view.h"
#include "host/drives/named_file.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorel {

class DosLookup {
public:
    // Nothing, with the reason in `error`, when the drives cannot be read.
    static std::unique_ptr<DosLookup> from_environment(std::string& error);
    // The same over a drive map (QUOREL_DRIVES's form), a working directory and the picked
    // file's variables.
    static std::unique_ptr<DosLookup> over(std::string_view map_text, const std::string& working_directory,
                                           const std::map<std::string, std::string>& environment,
                                           std::string& error);

    // The host path of a file (or of a file about to be received: its last part may not
    // exist yet), or of an existing directory with `directory`.
    std::optional<std::string> host_path(std::string_view dos_path, bool directory, std::string& error);

    // The host path of a file to be sent: when it is the picked file, only while it is that
    // very file.
    std::optional<std::string> file_to_send(std::string_view dos_path, std::string& error);

    explicit DosLookup(std::unique_ptr<DriveView> drives, std::optional<NamedFile> picked)
        : drives_(std::move(drives)), picked_(std::move(picked)) {}

private:
    std::unique_ptr<DriveView> drives_;
    std::optional<NamedFile> picked_;
};

} // namespace quorel
