// SPDX-License-Identifier: MIT
// The name a file received from the other end of the line is given in the download directory.
// Everything in a received name is the sender's: it is made a plain name of the directory, and
// never one Quorel runs or reads there.
#pragma once

#include <string>
#include <string_view>

namespace quorel {

// A name Quorel would run or read in its directory: a driver under any name the run rule
// tries (NAME.com, NAME.exe, NAME), quorel.cfg or quorel.tmp, in any case.
bool is_reserved_name(std::string_view name);

// The sender's name made harmless: every control character, backslash and leading dot becomes
// an underscore; an empty name becomes "received". A reserved name gets ".1".
std::string safe_received_name(std::string_view sent);

// The N-th other name for NAME when NAME is taken or reserved: NAME.N (N from 1), itself never
// reserved.
std::string numbered_name(std::string_view name, int n);

} // namespace quorel
