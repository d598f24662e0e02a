// SPDX-License-Identifier: MIT
// The files a send names: one DOS path, or "@LIST", a file of DOS paths one a line (the
// files tagged in the browser). Each is found as the picked file is: inside its drive, no link
// out, and the picked file only while it is still that file.
#pragma once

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

// Whether the argument names a list of files.
inline bool is_list_argument(std::string_view target) { return target.size() > 1 && target.front() == '@'; }

} // namespace quorel
