// SPDX-License-Identifier: MIT
// The file-name box of the launchers and what it does with the answer.
#pragma once

#include "session/session.h"

#include <string>
#include <string_view>

namespace quorel {

inline constexpr std::size_t max_file_name = 279; // the 280-byte entry field

// The box, the entry and, on Upload, the existence test with the not-found menu.
// -1 when the name is to be asked again, 0 when `work` holds the name (possibly empty).
int enter_file_name(Session& session, Direction direction, std::string& work);

// 0 when the file `name` in the path of `direction` opens for reading, 1 otherwise.
int file_is_missing(Session& session, Direction direction, std::string_view name);

// A file picked in the browser ("\WORK\SUB\A.ZIP", "\A.ZIP"): its directory (empty for the
// root) and its name, split at the last backslash.
struct PickedFile {
    std::string directory;
    std::string name;
};
PickedFile split_picked_path(std::string_view picked);

} // namespace quorel
