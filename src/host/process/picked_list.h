// SPDX-License-Identifier: MIT
// Handing a driver the files picked together: the list and the identities written into the
// run's own directory, which the driver sees as the list drive (contract/picked_files.h).
#pragma once

#include "host/drives/dos_entries.h"
#include "host/drives/drive_view.h"
#include "host/process/child_process.h"

#include <optional>
#include <string>
#include <vector>

namespace quorel {

// Makes the run's directory for `launch`, writes the list of `listed` (DOS paths) with each
// file's identity by the names the user saw (`entries`), and adds the list drive and the two
// files to the child's environment. `args` must name the list where the file goes. Nothing
// when all is in place, else the reason in words (and nothing is left behind).
std::optional<std::string> hand_over_picked_list(DriveView& drives, DosEntries& entries,
                                                 const std::vector<std::string>& args,
                                                 const std::vector<std::string>& listed, ChildLaunch& launch);

} // namespace quorel
