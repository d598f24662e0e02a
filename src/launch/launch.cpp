// SPDX-License-Identifier: MIT
#include "launch/launch.h"

#include "contract/transfer_log_line.h"
#include "launch/command_line.h"
#include "launch/launch_screen.h"
#include "launch/protocol_table.h"

namespace quorel {
namespace {

// A joined path the work buffer cannot hold would name another file: refuse to run.
LaunchResult refused_for_long_path(const ProtocolEntry& protocol) {
    LaunchResult result;
    result.exec.outcome = ExecResult::Outcome::failed;
    result.exec.program = std::string(protocol.driver);
    result.exec.message = "the file's path is longer than " + std::to_string(max_path_element) + " characters";
    return result;
}

} // namespace

LaunchResult launch_protocol(Session& session, Direction direction, char letter) {
    const ProtocolEntry* protocol = find_protocol(letter);
    if (!protocol) return {};

    const bool upload = direction == Direction::upload;
    CommandLineValues values;
    values.port = port_text(session.line);
    values.speed = speed_text(session.line);
    if (needs_file_name(upload ? protocol->send : protocol->receive)) {
        while (ask_file_name(session, direction, values.file_name) == -1) {
        }
    }
    // Read after the prompt: a browser pick or "Change paths" may have replaced a path.
    values.upload_path = session.settings.upload_path;
    values.download_path = session.settings.download_path;

    const CommandLine line = build_command_line(*protocol, upload, values);
    if (line.path_too_long) return refused_for_long_path(*protocol);

    show_launch_screen(session.screen, protocol->first_row, protocol->name, line.arguments);
    LaunchResult result;
    const std::vector<std::string> tail(line.arguments.begin() + 1, line.arguments.end());
    std::optional<std::size_t> picked;
    if (line.picked) picked = *line.picked - 1; // counted from element 1, as the tail is
    result.exec = session.machine.dos.exec(line.arguments.front(), tail, picked);
    if (result.exec.transfer_log) result.files = parse_transfer_log(*result.exec.transfer_log);
    return result;
}

} // namespace quorel
