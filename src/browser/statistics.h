// SPDX-License-Identifier: MIT
// The disk and file statistics popups.
#pragma once

#include "browser/file_list.h"
#include "toolkit/kit.h"

#include <cstddef>
#include <cstdint>

namespace quorel {

// Bytes per cluster of the current drive; 0 when DOS cannot tell.
std::uint32_t cluster_size(Dos& dos);

void show_disk_statistics(Kit& kit, Dos& dos, std::size_t directory_count);
void show_file_statistics(Kit& kit, const FileList& files, std::uint32_t bytes_per_cluster);

} // namespace quorel
