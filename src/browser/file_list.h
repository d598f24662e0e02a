// SPDX-License-Identifier: MIT
// The files of one directory, sorted under the run's SortOrder, with the totals the file
// statistics show.
#pragma once

#include "browser/browser.h"
#include "platform/dos.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorel {

inline constexpr int sort_by_name = 21, sort_by_extension = 22, sort_by_size = 23, sort_by_date = 24;

struct FileEntry {
    std::uint8_t attribute = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint64_t size = 0; // the true size: files of 4 GiB and more are common now
    char name[13]{};
    bool tagged = false; // tagged with Insert, to be sent with the other tagged files
};

struct FileList {
    std::vector<FileEntry> entries; // in display order
    std::size_t file_count = 0;
    std::uint64_t file_bytes = 0;
    std::uint64_t clusters_used = 0;
};

FileEntry file_entry_from(const FindRecord& record);

// Negative, zero or positive: `a` sorts before, level with or after `b`. By extension, names
// without a period come before every name with one and are level among themselves, so they
// keep their directory order in both directions.
int compare_entries(const FileEntry& a, const FileEntry& b, const SortOrder& order);

// Sorts in place, stably: entries that compare level keep the order in which they came.
void sort_entries(std::vector<FileEntry>& entries, const SortOrder& order);

// Reads the files matching `pattern` (a directory's path followed by "\*.*") sorted under
// `order`; a size counts whole clusters of `bytes_per_cluster`. Throws std::bad_alloc.
FileList scan_files(Dos& dos, std::string_view pattern, const SortOrder& order,
                    std::uint32_t bytes_per_cluster);

// The 44-character line of the list: name, size, date (two-digit year), time and the R H S A
// letters.
std::string format_file_line(const FileEntry& entry);

} // namespace quorel
