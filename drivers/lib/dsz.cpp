// SPDX-License-Identifier: MIT
// DSZ: ZModem and YModem transfers carried out by lrzsz. FILE and DIR are DOS paths over
// Quorel's drives. Received files are written in DIR only: the receiver runs in a private
// directory inside it in lrzsz's doubly restricted mode, which refuses absolute names, "..",
// subdirectories, hidden names and commands sent by the other side; each file is then moved
// in under a safe name. When DSZLOG names a file, one line for each file is appended to it.
// The exit status is lrzsz's (1 when the driver refused to start it or a file was not kept).
#include "drivers/lib/driver_run.h"
#include "drivers/lib/drivers.h"
#include "drivers/lib/dos_lookup.h"
#include "drivers/lib/lrzsz_transcript.h"
#include "drivers/lib/send_list.h"
#include "drivers/lib/serial_line.h"

#include <unistd.h>

#include <algorithm>

namespace quorel {

namespace {

constexpr const char* dsz_usage = "usage: DSZ port P speed S {sz FILE | rz DIR | sb [-y] FILE | rb [-y] DIR}";

struct DszCommand {
    std::string port, speed, command, target;
    bool overwrite = false;
};

// The command line, or the reason it is not one.
std::optional<DszCommand> parse(const std::vector<std::string>& args, std::string& why) {
    DszCommand command;
    std::size_t i = 0;
    while (i < args.size() && command.command.empty()) {
        const std::string& arg = args[i];
        if (arg == "port" || arg == "speed") {
            if (i + 1 >= args.size()) {
                why = arg + " needs a value";
                return std::nullopt;
            }
            (arg == "port" ? command.port : command.speed) = args[i + 1];
            i += 2;
        } else if (arg == "sz" || arg == "rz" || arg == "sb" || arg == "rb") {
            command.command = arg;
            ++i;
        } else {
            why = "unknown argument: " + arg;
            return std::nullopt;
        }
    }
    if (command.command.empty()) {
        why = "no transfer command";
        return std::nullopt;
    }
    while (args.size() - i > 1 && args[i] == "-y") {
        command.overwrite = true;
        ++i;
    }
    if (args.size() - i != 1) {
        why = command.command + " takes exactly one file or directory";
        return std::nullopt;
    }
    command.target = args[i];
    return command;
}

struct Dsz {
    DriverRun run{"DSZ"};
    DszCommand command;
    std::string device;
    unsigned long speed = 0;
    char letter = 'Z';
    std::string tool_name;
    std::uint64_t started = now_ms();

    int refuse(const std::string& why) { return run.refuse(why, command.target, speed, started); }

    ToolWatch watch(LrzszTranscript& transcript, const std::function<void()>& after_messages,
                    const std::function<std::uint64_t()>& position) {
        ToolWatch watch;
        watch.messages = [&, after_messages, position](std::string_view bytes) {
            run.text.tool_said(bytes);
            transcript.feed(bytes);
            if (after_messages) after_messages();
            update(transcript, position, 0);
        };
        watch.tick = [&, position](std::uint64_t, unsigned silent) { update(transcript, position, silent); };
        return watch;
    }

    void update(const LrzszTranscript& transcript, const std::function<std::uint64_t()>& position, unsigned silent) {
        const LrzszProgress& now = transcript.progress();
        ProgressRecord& record = run.record;
        const bool sending = command.command[0] == 's';
        record.phase = now.file_number == 0 ? TransferPhase::waiting
                       : sending            ? TransferPhase::sending
                                            : TransferPhase::receiving;
        if (silent >= silent_phase_after_s) record.phase = TransferPhase::silent;
        record.silent_seconds = silent;
        record.file = now.file;
        record.file_number = now.file_number;
        record.file_size = now.size;
        record.position = position ? position() : now.position;
        record.batch_bytes = now.done_before + record.position;
        run.show_progress();
    }

    int send(DosLookup& lookup, const std::string& tool) {
        std::string error;
        auto files = files_to_send(lookup, command.target, error);
        if (!files) return refuse(error);
        auto line = open_line(device, speed, run.report);
        if (!line) return refuse("");
        ToolLaunch launch;
        launch.argv = {tool, "--binary"};
        if (command.overwrite) launch.argv.push_back("--overwrite");
        // YModem as users know it: 1024-byte blocks, eight times fewer handshakes than 128.
        if (command.command == "sb") launch.argv.push_back("--1k");
        launch.argv.push_back("--");
        std::uint64_t batch = 0;
        for (const auto& file : *files) {
            launch.argv.push_back(file.host_path);
            batch += file.size;
        }
        char cwd[4096];
        launch.directory = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
        launch.line_through_pipe = line->pseudo_terminal;
        launch.silence_limit_s = run.silence_limit_s;
        run.record.file_count = static_cast<std::uint32_t>(files->size());
        run.record.batch_size = batch;
        LrzszTranscript transcript;
        started = now_ms();
        const ToolOutcome outcome = run_tool(launch, *line, watch(transcript, nullptr, nullptr));
        run.show_phase(TransferPhase::ending);
        if (outcome.end == ToolEnd::not_started) return refuse(tool_name + " could not be started: " + outcome.error);
        const auto ended = ended_because(outcome, run.silence_limit_s);
        int status = outcome.status;
        if (status == 0 && !ended) {
            for (const auto& file : *files) run.report.log(letter, file.size, line->speed, outcome.elapsed_ms, false, file.dos_path);
        } else {
            if (status == 0) status = 1;
            run.report.fail(ended ? *ended : "the transfer failed " + said_status(tool_name, outcome.status));
            // The files before the one the tool was on went through.
            const std::size_t on = transcript.progress().file_number;
            for (std::size_t i = 0; i < files->size(); ++i) {
                const auto& file = (*files)[i];
                if (i + 1 < on)
                    run.report.log(letter, file.size, line->speed, outcome.elapsed_ms, false, file.dos_path);
                else
                    run.report.log('E', i + 1 == on || on == 0 ? transcript.last_sent_count().value_or(0) : 0,
                                   line->speed, outcome.elapsed_ms, true, file.dos_path);
            }
        }
        return run.end(status);
    }

    int receive(DosLookup& lookup, const std::string& tool) {
        if (is_list_argument(command.target))
            return refuse(command.command + " receives into a directory, not into a list of files");
        std::string error;
        auto dir = lookup.host_path(command.target, true, error);
        if (!dir) return refuse(error);
        if (::access(dir->c_str(), W_OK) != 0) return refuse(command.target + " cannot be written");
        auto line = open_line(device, speed, run.report);
        if (!line) return refuse("");
        auto incoming = ReceiveDirectory::make(*dir, error);
        if (!incoming) return refuse("cannot make a receive directory in " + command.target + ": " + error);

        ToolLaunch launch;
        // Twice restricted: no paths, no subdirectories, no hidden files and no commands from
        // the other side. The receive directory is new, so nothing in it is ever overwritten.
        launch.argv = {tool, "--binary", "--restricted", "--restricted"};
        launch.directory = incoming->path();
        launch.line_through_pipe = line->pseudo_terminal;
        launch.watched_directory = *dir;
        launch.silence_limit_s = run.silence_limit_s;

        LrzszTranscript transcript;
        KeptFiles files;
        const ReceivedWhole whole = [&transcript](const std::string& name, std::uint64_t size) {
            return lrzsz_received_whole(transcript, name, size);
        };
        std::uint32_t seen_number = 0;
        std::string seen_file;
        std::uint64_t file_started = now_ms();
        // A file is kept as soon as the tool is on the next one, so a long batch leaves
        // little to do at its end.
        const auto after_messages = [&] {
            const LrzszProgress& now = transcript.progress();
            if (now.file_number == seen_number) return;
            if (seen_number > 0 && seen_file != now.file && incoming->size_of(seen_file))
                keep_one(run, *incoming, seen_file, whole, letter, now_ms() - file_started, line->speed,
                         command.target, command.overwrite, files);
            seen_number = now.file_number;
            seen_file = now.file;
            file_started = now_ms();
        };
        const auto position = [&]() -> std::uint64_t {
            const LrzszProgress& now = transcript.progress();
            if (now.file.empty()) return 0;
            return incoming->size_of(now.file).value_or(now.position);
        };
        started = now_ms();
        const ToolOutcome outcome = run_tool(launch, *line, watch(transcript, after_messages, position));
        if (outcome.end == ToolEnd::not_started) return refuse(tool_name + " could not be started: " + outcome.error);
        const auto ended = ended_because(outcome, run.silence_limit_s);
        run.show_phase(outcome.end == ToolEnd::disk_full ? TransferPhase::disk_full : TransferPhase::ending);
        if (ended) run.report.fail(*ended);

        keep_waiting(run, *incoming, whole, letter, outcome.elapsed_ms, line->speed, command.target,
                     command.overwrite, files);
        // With nothing received, the file the tool was on is the one logged as failed.
        const LrzszProgress& now = transcript.progress();
        const std::string name = now.file.empty() ? command.target : dos_join(command.target, now.file);
        return end_receive(run, outcome, files, ended.has_value(), tool_name, line->speed, name, now.position);
    }
};

} // namespace

int run_dsz(const std::vector<std::string>& args) {
    Dsz dsz;
    std::string why;
    auto command = parse(args, why);
    if (!command) return dsz.run.refuse_usage(why, dsz_usage);
    dsz.command = *command;
    if (!all_digits(command->speed))
        return dsz.run.refuse_usage("the speed must be a number of bits per second, not '" + command->speed + "'",
                                    dsz_usage);
    dsz.speed = std::stoul(command->speed.substr(0, 9));
    auto device = serial_device(command->port);
    if (!device) return dsz.run.refuse_usage("the port must be 1 or 2, not '" + dsz.run.printable(command->port) + "'", dsz_usage);
    dsz.device = *device;
    // Debian's lrzsz has had both sz and lsz.
    std::vector<const char*> names = {"sz", "lsz"};
    if (command->command == "sb") names = {"sb", "lsb"}, dsz.letter = 'S';
    if (command->command == "rz") names = {"rz", "lrz"};
    if (command->command == "rb") names = {"rb", "lrb"}, dsz.letter = 'R';
    dsz.tool_name = command->command;
    const auto tool = find_tool(names);
    if (!tool) return dsz.refuse(command->command + " (lrzsz) is not installed");
    dsz.tool_name = tool->substr(tool->rfind('/') + 1);
    std::string error;
    auto lookup = DosLookup::from_environment(error);
    if (!lookup) return dsz.refuse(error);
    return command->command[0] == 's' ? dsz.send(*lookup, *tool) : dsz.receive(*lookup, *tool);
}

} // namespace quorel
