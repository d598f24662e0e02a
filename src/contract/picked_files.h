// SPDX-License-Identifier: MIT
// Files picked together and sent as one batch: how Quorel hands the list of them, and each
// one's identity, to a driver.
//
// The command line. The protocol's file argument (DSZ sz and sb, PCKERMIT -s) is "@" followed
// by the DOS path of the list, "L:\PICKED.LST", where L is the list drive (below). The line
// stays as short as for one file, so the 125-character limit holds for the command line
// whatever the number of files. A driver that takes one file refuses an "@" argument and says so.
//
// Where the list lives. For the run Quorel makes a directory of its own (mode 700, the
// driver's TMPDIR for the run, under Quorel's TMPDIR or else /tmp) and writes there the list,
// PICKED.LST, and the identities, PICKED.IDS, both mode 600 and made new. For the driver alone
// that directory is one more drive: the last letter from Z down that Quorel's QUOREL_DRIVES
// leaves free is added to the driver's QUOREL_DRIVES for it, so the "@" path resolves as every
// DOS path does, and no directory of the user's drives is written to. The directory goes, with
// all in it, when the driver ends, and also when a signal ends Quorel. QUOREL_FILE_LIST holds
// the list's host path and QUOREL_FILE_IDS that of the identities: a driver takes as a list
// only the very file QUOREL_FILE_LIST names.
//
// The list. One DOS path a line, each ending in a line feed: the picked files in list order,
// each as the one picked file is named on a command line ("\WORK\A.TXT" on the current drive).
//
// The identities. One line for each line of the list, in the same order:
// "DEVICE:INODE HOSTPATH", the host file behind the DOS path when the user saw it listed and
// its stat's numbers, or "- HOSTPATH" when it was no longer there. HOSTPATH is written with
// blanks, control characters, DEL and '%' as %XX (as the DSZLOG name is). A driver sends an entry only
// when its DOS path still resolves, inside its drive and through no link out, to that very
// host file with that identity, as it checks the one picked file (QUOREL_FILE_HOST and
// QUOREL_FILE_ID); otherwise it sends none of the batch and says which file and why.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorel {

inline constexpr const char* picked_list_variable = "QUOREL_FILE_LIST";
inline constexpr const char* picked_identities_variable = "QUOREL_FILE_IDS";
inline constexpr std::string_view picked_list_name = "PICKED.LST";
inline constexpr std::string_view picked_identities_name = "PICKED.IDS";

// A list longer than this is refused by its reader: Quorel never writes one.
inline constexpr std::size_t most_picked_files = 100'000;

struct PickedEntry {
    std::string dos_path;  // "\WORK\A.TXT"
    std::string host_path; // the host file behind it when it was listed
    std::string id;        // its "DEVICE:INODE"; empty when it was gone
};

// The list drive: 0-based (25 for Z:), the last from Z down for which `mapped` answers false;
// nothing when every letter is mapped.
std::optional<int> list_drive(const std::function<bool(int)>& mapped);

// "@L:\PICKED.LST" for the 0-based drive `drive`.
std::string picked_list_argument(int drive);

// Whether a file argument names a list ("@...").
bool is_list_argument(std::string_view argument);

// The two files' contents for `entries`.
std::string format_picked_list(const std::vector<PickedEntry>& entries);
std::string format_picked_identities(const std::vector<PickedEntry>& entries);

// The entries of a list and its identities; nothing, with the reason in words in `error`, when
// the two do not fit together line by line, a line is malformed, an entry is empty, or there
// are none or more than most_picked_files.
std::optional<std::vector<PickedEntry>> read_picked_files(std::string_view list, std::string_view identities,
                                                          std::string& error);

} // namespace quorel
