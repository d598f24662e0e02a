// SPDX-License-Identifier: MIT
// Joining a DOS directory and a name into one path.
#pragma once

#include <string>
#include <string_view>

namespace quorel {

enum class JoinRule {
    // One backslash always, the directory taken as it stands: "" and "A" give "\A",
    // "C:\" and "A" give "C:\\A". Command lines and the browser's paths are built so.
    always,
    // A backslash only where the directory does not already end in one (or in ':' or '/'):
    // "A:" and "X" give "A:X", "C:\" and "X" give "C:\X", "" and "X" give "X", as COPY names
    // its target.
    as_needed,
};

std::string join_dos_path(std::string_view directory, std::string_view name, JoinRule rule = JoinRule::always);

} // namespace quorel
