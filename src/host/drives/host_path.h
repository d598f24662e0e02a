// SPDX-License-Identifier: MIT
// DOS paths to host paths for the drivers, over the same drive view as the program.
#pragma once

#include "host/drives/drive_view.h"

#include <optional>
#include <string>
#include <string_view>

namespace quorel {

// The host path of `dos_path`, aliases resolved. With `directory` the whole path must name an
// existing directory; otherwise a path whose last part does not exist yet (a file about to be
// received) is resolved up to its directory and keeps that part as typed. Nothing, with the
// reason in words in `error`, when it cannot be translated.
std::optional<std::string> host_path_of(DriveView& drives, std::string_view dos_path, bool directory,
                                        std::string* error = nullptr);

} // namespace quorel
