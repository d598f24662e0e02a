// SPDX-License-Identifier: MIT
// The upload and download paths: checking and normalising a typed path, and the dialog that
// changes one of them for the rest of the run.
#pragma once

#include "session/session.h"

#include <string>

namespace quorel {

inline constexpr int path_valid = 0;
inline constexpr int path_bad_directory = -1;
inline constexpr int path_bad_drive = -2;
inline constexpr int path_not_absolute = -3;

// Checks `path` and may rewrite it to its normal form; leaves the current drive and its
// current directory as they were.
int validate_path(Dos& dos, std::string& path);

// Edits the path of `direction` until a valid one is stored.
void change_path(Session& session, Direction direction);

} // namespace quorel
