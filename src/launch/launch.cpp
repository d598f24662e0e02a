// SPDX-License-Identifier: MIT
#include "launch/launch.h"

#include "contract/picked_files.h"
#include "contract/transfer_log_line.h"
#include "launch/command_line.h"
#include "launch/launch_screen.h"
#include "launch/protocol_table.h"
#include "launch/transfer_watch.h"
#include "platform/dos_path.h"

namespace quorel {
namespace {

// The driver is not run; `message` says why.
LaunchResult refused(const ProtocolEntry& protocol, std::string message) {
    LaunchResult result;
    result.exec.outcome = ExecResult::Outcome::failed;
    result.exec.program = std::string(protocol.driver);
    result.exec.message = std::move(message);
    return result;
}

// A joined path the work buffer cannot hold would name another file: refuse to run.
LaunchResult refused_for_long_path(const ProtocolEntry& protocol) {
    return refused(protocol, "the file's path is longer than " + std::to_string(max_path_element) + " characters");
}

// A driver that takes one file is given none of the tagged files: the launch screen says why
// and waits for a key before Transfer Complete says the driver did not run.
LaunchResult refused_for_batch(Session& session, const ProtocolEntry& protocol, std::size_t count) {
    const std::string tagged = std::to_string(count) + " files were tagged";
    show_launch_screen(session.screen, protocol.first_row, protocol.name, {std::string(protocol.driver)});
    const int r = protocol.first_row;
    const std::uint8_t normal = session.screen.attr.normal;
    put_text(session.screen, r + 6, 0,
             std::string(protocol.name) + " sends one file at a time, and " + tagged + ": nothing is sent.", normal);
    put_text(session.screen, r + 7, 0, "Tag one file, or send them all with ZModem, YModem or Kermit.", normal);
    put_text(session.screen, r + 9, 0, "Press any key.", normal);
    get_key(session.kit);
    return refused(protocol, "it sends one file at a time, and " + tagged + ".");
}

} // namespace

LaunchResult launch_protocol(Session& session, Direction direction, char letter) {
    const ProtocolEntry* protocol = find_protocol(letter);
    if (!protocol) return {};

    const bool upload = direction == Direction::upload;
    CommandLineValues values;
    values.port = port_text(session.line);
    values.speed = speed_text(session.line);
    std::vector<std::string> batch; // the names of files tagged together, all in the upload path
    if (needs_file_name(upload ? protocol->send : protocol->receive)) {
        while (ask_file_name(session, direction, values.file_name, &batch) == -1) {
        }
    }
    // Read after the prompt: a browser pick or "Change paths" may have replaced a path.
    values.upload_path = session.settings.upload_path;
    values.download_path = session.settings.download_path;

    std::vector<std::string> listed; // their DOS paths, for the driver's list
    if (!batch.empty()) {
        if (!protocol->sends_batch) return refused_for_batch(session, *protocol, batch.size());
        Dos& dos = session.machine.dos;
        const std::optional<int> drive = list_drive([&dos](int d) { return dos.drive_exists(d); });
        if (!drive) return refused(*protocol, "every drive letter is taken, so no drive is left for the list of files");
        values.list_argument = picked_list_argument(*drive);
        listed.reserve(batch.size());
        for (const std::string& name : batch) {
            listed.push_back(join_dos_path(values.upload_path, name));
            if (listed.back().size() > max_path_element) return refused_for_long_path(*protocol);
        }
    }

    const CommandLine line = build_command_line(*protocol, upload, values);
    if (line.path_too_long) return refused_for_long_path(*protocol);

    show_launch_screen(session.screen, protocol->first_row, protocol->name, line.arguments);
    LaunchResult result;
    const std::vector<std::string> tail(line.arguments.begin() + 1, line.arguments.end());
    std::optional<std::size_t> picked;
    if (line.picked) picked = *line.picked - 1; // counted from element 1, as the tail is
    TransferState state;
    state.protocol = std::string(protocol->name);
    state.upload = upload;
    Dos& dos = session.machine.dos;
    state.encoding = locale_text_encoding(dos.getenv("LC_ALL").value_or("").c_str(),
                                          dos.getenv("LC_CTYPE").value_or("").c_str(),
                                          dos.getenv("LANG").value_or("").c_str());
    // The window stands below the launch screen's rows, where the driver's output began.
    TransferWatch watch(session, protocol->first_row + 6, std::move(state));
    result.exec = listed.empty() ? dos.exec_watched(line.arguments.front(), tail, watch, picked)
                                 : dos.exec_with_list(line.arguments.front(), tail, listed, &watch);
    result.ended_by_user = watch.state().ended_by_user;
    result.files_seen = watch.state().files;
    result.encoding = watch.state().encoding;
    if (result.exec.transfer_log) result.files = parse_transfer_log(*result.exec.transfer_log);
    return result;
}

} // namespace quorel
