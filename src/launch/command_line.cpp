// SPDX-License-Identifier: MIT
#include "launch/command_line.h"

#include "platform/dos_path.h"

namespace quorel {
namespace {

// Appends what `marker` stands for; false for a name that is no marker.
bool append_marker(std::string& out, std::string_view marker, const CommandLineValues& values,
                   bool& path_too_long) {
    // Stays empty for the markers that return early: their values go in as they stand and are not
    // measured. Only the joined paths reach the length check at the end.
    std::string path;
    if (marker == "P") {
        out += values.port;
        return true;
    }
    if (marker == "S") {
        out += values.speed;
        return true;
    }
    if (marker == "DD") {
        out += values.download_path;
        return true;
    }
    if (marker == "UF") {
        path = join_dos_path(values.upload_path, values.file_name);
    } else if (marker == "DF") {
        path = join_dos_path(values.download_path, values.file_name);
    } else if (marker == "DB") {
        path = join_dos_path(values.download_path, "");
    } else {
        return false;
    }
    // A path of 279 bytes passes and one of 280 sets the flag. It is never cleared here, so one
    // long path marks the whole command line; the path is still appended uncut.
    if (path.size() > max_path_element) path_too_long = true;
    out += path;
    return true;
}

// Copies the text around each brace pair and puts the marker's value in its place: with port 2,
// "-p{P}" becomes "-p2". Inserted values are not scanned again, so braces in a file name stay as
// they are.
std::string expand(std::string_view element, const CommandLineValues& values, bool& path_too_long) {
    std::string out;
    while (!element.empty()) {
        const auto open = element.find('{');
        // With no opening brace this is npos as well, so the one test below covers both plain text
        // and an unclosed brace.
        const auto close = open == std::string_view::npos ? open : element.find('}', open);
        if (close == std::string_view::npos) {
            out += element;
            break;
        }
        out += element.substr(0, open);
        const std::string_view marker = element.substr(open + 1, close - open - 1);
        // An unknown marker stays in the text with its braces.
        if (!append_marker(out, marker, values, path_too_long)) out += element.substr(open, close - open + 1);
        element.remove_prefix(close + 1);
    }
    return out;
}

} // namespace

std::string port_text(const LineSettings& line) { return std::to_string(line.port); }

std::string speed_text(const LineSettings& line) { return std::to_string(line.speed); }

bool needs_file_name(const ElementTemplates& elements) {
    for (std::string_view element : elements)
        if (element.find("{UF}") != std::string_view::npos || element.find("{DF}") != std::string_view::npos)
            return true;
    return false;
}

CommandLine build_command_line(const ProtocolEntry& protocol, bool upload, const CommandLineValues& values) {
    CommandLine line;
    line.arguments.emplace_back(protocol.driver);
    for (std::string_view element : upload ? protocol.send : protocol.receive) {
        // The first empty element ends the template; whatever follows it is not passed on.
        if (element.empty()) break;
        // Taken before the push, so it is the index the element is about to get: 1 when {UF} comes
        // right after the driver. An element that merely contains {UF} is not recorded.
        if (element == "{UF}") line.picked = line.arguments.size();
        line.arguments.push_back(expand(element, values, line.path_too_long));
    }
    return line;
}

} // namespace quorel
