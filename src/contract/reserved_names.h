// SPDX-License-Identifier: MIT
// The names a file received from the other end of the line may not take in the download
// directory, and the name it gets instead. Everything in a received name is the sender's: it
// is made a plain name of the directory, and never one Quorel runs or reads there.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace quorel {

// The driver programs the protocols run, under the names the protocol table gives them.
inline constexpr std::array<std::string_view, 7> driver_names{"CMODEM.EXE", "SUPERK", "PCKERMIT", "LYNX",
                                                              "MLINK16",    "DSZ",    "MPT"};

// Quorel's configuration file, and the stem of the names it is written under before it is
// renamed into place (QUOREL00.TMP to QUOREL99.TMP).
inline constexpr std::string_view config_file_name = "quorel.cfg";
inline constexpr std::string_view config_temporary_stem = "QUOREL";

// The file names the run rule tries for a driver `name`, in order: the name as it stands when
// it has an extension, else NAME.com, NAME.exe and NAME.
std::vector<std::string> run_rule_names(std::string_view name);

// A name Quorel would run or read in its directory: a driver under any name the run rule
// tries, quorel.cfg, quorel.tmp or a temporary configuration name, in any case.
bool is_reserved_name(std::string_view name);

// The sender's name made harmless: every control character (C0, DEL, C1), byte that is not
// part of a well-formed UTF-8 character, backslash and leading dot becomes an underscore; an
// empty name
// becomes "received". A reserved name, or one of `also_reserved` (in any case: the user's
// DSZLOG file when it lies in the download directory), gets ".1".
std::string safe_received_name(std::string_view sent, const std::vector<std::string>& also_reserved = {});

// The N-th other name for NAME when NAME is taken or reserved: NAME.N (N from 1), itself never
// reserved.
std::string numbered_name(std::string_view name, int n);

} // namespace quorel
