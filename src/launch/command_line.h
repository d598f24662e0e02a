// SPDX-License-Identifier: MIT
// Building a protocol's argument vector from its element templates and the values of the run.
#pragma once

#include "launch/protocol_table.h"
#include "session/session.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorel {

// A path element (directory, backslash, file name) must fit the 280-byte work buffer.
inline constexpr std::size_t max_path_element = 279;

// The values the markers of a template stand for.
struct CommandLineValues {
    std::string port;  // {P}
    std::string speed; // {S}
    std::string upload_path;
    std::string download_path;
    std::string file_name; // the name from the file-name prompt (may be empty on Download)
};

struct CommandLine {
    std::vector<std::string> arguments; // element 0 is the driver program
    std::optional<std::size_t> picked;  // the element that is the upload file ({UF}), if any
    bool path_too_long = false;         // a joined path element is over max_path_element
};

// The port number as decimal digits ("1" for COM1) and the speed in bits per second.
std::string port_text(const LineSettings& line);
std::string speed_text(const LineSettings& line);

// Whether any element holds the file name ({UF} or {DF}).
bool needs_file_name(const ElementTemplates& elements);

// The send elements when `upload`, else the receive elements, after the driver's name.
CommandLine build_command_line(const ProtocolEntry& protocol, bool upload, const CommandLineValues& values);

} // namespace quorel
