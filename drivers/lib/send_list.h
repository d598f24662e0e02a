// SPDX-License-Identifier: MIT
// The files a send names: one DOS path, or "@LIST", a file of DOS paths one a line (the
// files tagged in the browser): only the list Quorel made for the run (QUOREL_FILE_LIST), whose
// files' identities stand in QUOREL_FILE_IDS (contract/picked_files.h). Each is found as the
// picked file is: inside its drive, no link out, and a listed or picked file only while it is
// still that very file.
#pragma once

#include "contract/picked_files.h"
#include "drivers/lib/dos_lookup.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorel {

struct FileToSend {
    std::string dos_path;
    std::string host_path;
    std::uint64_t size = 0;
};

// The files, or nothing with the first cause in `error`.
std::optional<std::vector<FileToSend>> files_to_send(DosLookup& lookup, std::string_view target, std::string& error);

// The names a refused send logs as failed: each file of the list Quorel made (QUOREL_FILE_LIST)
// when `target` names a list and that list can be read, else `target`.
std::vector<std::string> names_refused(std::string_view target);


} // namespace quorel
