// SPDX-License-Identifier: MIT
// DOS attributes and times of host files: read-only from the owner's write permission, hidden
// from a leading dot or the stored bit, hidden, system and archive kept in the
// user.DOSATTRIB extended attribute ("0x22": the bits as a hex byte).
#pragma once

#include "platform/dos.h"

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace quorel {

inline constexpr std::uint8_t stored_attribute_bits = dos_attr::hidden | dos_attr::system | dos_attr::archive;

// The stored bits of a file; 0 when it has none or the file system keeps no extended
// attributes. `follow`: read through a symbolic link.
std::uint8_t read_stored_bits(const std::string& host_path, bool follow);
// The same of the file open at `fd` (not an O_PATH descriptor).
std::uint8_t read_stored_bits_of(int fd);
// The same of `name` in the directory open at `dir_fd`, looked up beneath it alone, so a long
// listing costs no walk of the directory's whole path per file. Nothing when the kernel reads
// no attribute relative to a directory (before Linux 6.13): the caller then reads by path.
std::optional<std::uint8_t> read_stored_bits_at(int dir_fd, const char* name, bool follow);
// 0, or the errno of the failure (ENOTSUP where the file system keeps no extended attributes).
int write_stored_bits(const std::string& host_path, std::uint8_t bits);
// Whether the file system holding `host_path` keeps user extended attributes.
bool keeps_extended_attributes(const std::string& host_path);

// The attribute byte DOS shows for a file or directory.
std::uint8_t dos_attribute(const struct stat& info, std::string_view host_name, std::uint8_t stored);

// DOS packed time and date in local time; before 1980 as 1980-01-01 00:00, after 2107 as its
// last second.
void pack_dos_time(std::time_t when, std::uint16_t& time, std::uint16_t& date);

} // namespace quorel
