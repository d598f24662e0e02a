// SPDX-License-Identifier: MIT
#include "platform/dos_path.h"

namespace quorel {

// Appends to its own copy of the directory and examines only that side, so a separator at the
// start of the name is kept.
std::string join_dos_path(std::string_view directory, std::string_view name, JoinRule rule) {
    std::string path(directory);
    const bool ends_a_path = !path.empty() && (path.back() == ':' || path.back() == '\\' || path.back() == '/');
    if (rule == JoinRule::always || !(path.empty() || ends_a_path)) path += '\\';
    path += name;
    return path;
}

} // namespace quorel
