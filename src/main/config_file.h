// SPDX-License-Identifier: MIT
// quorel.cfg: the header with its version, then three lines (protocol letters, upload path,
// download path), each ended by a line feed.
#pragma once

#include "contract/reserved_names.h"
#include "platform/dos.h"
#include "session/session.h"

#include <optional>
#include <string>
#include <string_view>

namespace quorel {

// Its name and the stem of its temporary names are the drivers' too: a received file never
// takes them (contract/reserved_names.h).
inline constexpr std::string_view config_name = config_file_name;
// The new file is written under the first of QUOREL00.TMP to QUOREL99.TMP that does not exist.
inline constexpr int config_temporary_tries = 100;
inline constexpr std::string_view config_version = "0500";
inline constexpr int config_version_offset = 35;
inline constexpr int config_lines_offset = 39;
inline constexpr std::size_t config_line_buffer = 280; // at most 279 characters a read

// The bytes of a configuration file holding these settings.
std::string config_contents(const Settings& settings);

// Writes the file through a new temporary file renamed into place, so an old file stays whole
// until the new one is, and no file of the user's is ever written over. dos_error::none, or
// the DOS error that stopped it.
int write_config(Dos& dos, const Settings& settings);

// Reads the lines of an open file the way the program always has: at most 279 bytes or up to
// and including a line feed at a time.
class ConfigLineReader {
public:
    ConfigLineReader(Dos& dos, int handle) : dos_(dos), handle_(handle) {}
    // The next line with one trailing line feed, or else one trailing carriage return, taken
    // off; nothing when the file has no more lines. A NUL byte ends the value there.
    std::optional<std::string> next_line();

private:
    bool fill();
    Dos& dos_;
    int handle_;
    char buffer_[512]{};
    std::size_t length_ = 0;
    std::size_t position_ = 0;
    bool at_end_ = false;
};

// Whether the file at `handle` carries our version at its offset; leaves the position after it.
bool config_version_matches(Dos& dos, int handle);

} // namespace quorel
