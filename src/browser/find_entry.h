// SPDX-License-Identifier: MIT
// The DOS directory search the tree and the file list share.
#pragma once

#include "platform/dos.h"

#include <cstdint>
#include <string_view>

namespace quorel {

inline constexpr std::uint8_t tree_mask = dos_attr::directory;
inline constexpr std::uint8_t file_mask = dos_attr::read_only | dos_attr::hidden | dos_attr::system | dos_attr::archive;

// The next entry of the search for `pattern` in `record`; false when DOS has no more (or
// fails). `first` starts a new search; "." and ".." never come back.
bool find_entry(Dos& dos, bool first, std::string_view pattern, std::uint8_t mask, FindRecord& record);

} // namespace quorel
