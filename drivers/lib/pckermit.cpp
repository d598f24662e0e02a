// SPDX-License-Identifier: MIT
// PCKERMIT: Kermit transfers carried out by C-Kermit. FILE is a DOS path over Quorel's drives;
// a FILE ending in a backslash (no name given) receives under the sender's name into that
// directory, with any path the sender gives stripped. COMP is COM1 or COM2. -b is the line
// speed, -p the parity (n, e, o, m, s). The PC driver's -c (carry out the transfer over the
// connection without first talking to the user) is what this driver always does, so
// C-Kermit's own -c (an interactive CONNECT) is never passed on; -m (the PC's modem option)
// has no meaning for a line that is already up and is accepted and ignored. C-Kermit runs
// with the driver's own settings as its initialization file and does not hang up the line
// when it ends. The exit status is C-Kermit's (1 when the driver refused to start it or the
// file was not kept).
#include "drivers/lib/driver_run.h"
#include "drivers/lib/drivers.h"
#include "drivers/lib/dos_lookup.h"
#include "drivers/lib/kermit_transactions.h"
#include "drivers/lib/send_list.h"
#include "drivers/lib/serial_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace quorel {

namespace {

constexpr const char* kermit_usage =
    "usage: PCKERMIT {-s FILE | -r -a FILE} -l COM1|COM2 [-c] -b SPEED [-p n|e|o|m|s] [-m MODEM]";
constexpr std::size_t most_transaction_log_bytes = 16u << 20;

// C-Kermit's settings, as its initialization file: only there do they hold for the action
// given on its command line (an -C list does not). Nothing from the arguments is put in it.
//   exit hangup off            ending never hangs the line up
//   receive pathnames off      a sender's path is stripped from its file names
//   attributes disposition off a sender's "mail" or "print" runs no command: the file is kept
//   file incomplete discard    a file cut short is not kept
//   transfer display crt       plain lines, kept made harmless
constexpr const char* kermit_settings = "set exit hangup off\n"
                                        "set receive pathnames off\n"
                                        "set send pathnames off\n"
                                        "set attributes disposition off\n"
                                        "set file incomplete discard\n"
                                        "set transfer display crt\n"
                                        "set transaction-log brief\n";

struct KermitCommand {
    bool send = false, receive = false;
    std::string target, line, speed, parity = "none";
};

std::optional<KermitCommand> parse(const std::vector<std::string>& args, std::string& why) {
    KermitCommand command;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool takes_value = arg == "-s" || arg == "-a" || arg == "-l" || arg == "-b" || arg == "-p" || arg == "-m";
        if (takes_value && i + 1 >= args.size()) {
            why = arg + " needs a value";
            return std::nullopt;
        }
        if (arg == "-s") command.send = true, command.receive = false, command.target = args[++i];
        else if (arg == "-r") command.receive = true, command.send = false;
        else if (arg == "-a") command.target = args[++i];
        else if (arg == "-l") command.line = args[++i];
        else if (arg == "-b") command.speed = args[++i];
        else if (arg == "-m") ++i;
        else if (arg == "-c") continue;
        else if (arg == "-p") {
            const std::string& value = args[++i];
            static const std::pair<const char*, const char*> parities[] = {
                {"n", "none"}, {"e", "even"}, {"o", "odd"}, {"m", "mark"}, {"s", "space"},
                {"N", "none"}, {"E", "even"}, {"O", "odd"}, {"M", "mark"}, {"S", "space"}};
            const auto found = std::find_if(std::begin(parities), std::end(parities),
                                            [&](const auto& entry) { return value == entry.first; });
            if (found == std::end(parities)) {
                why = "unknown parity '" + value + "'";
                return std::nullopt;
            }
            command.parity = found->second;
        } else {
            why = "unknown argument: " + arg;
            return std::nullopt;
        }
    }
    if (!command.send && !command.receive) {
        why = "neither -s nor -r was given";
        return std::nullopt;
    }
    if (command.target.empty()) {
        why = "no file was named (-s FILE or -a FILE)";
        return std::nullopt;
    }
    return command;
}

bool plain_path(const std::string& path) {
    return std::all_of(path.begin(), path.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
               c == '_' || c == '-';
    });
}

std::string read_small_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char buffer[16384];
    ssize_t got;
    while (text.size() < most_transaction_log_bytes && (got = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return text;
}

// The driver's own scratch directory for the settings and the transaction log.
struct Scratch {
    std::string path;
    ~Scratch() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

struct Pckermit {
    DriverRun run{"PCKERMIT"};
    KermitCommand command;
    std::string device;
    unsigned long speed = 0;
    std::uint64_t started = now_ms();
    Scratch scratch;

    int refuse(const std::string& why) { return run.refuse(why, command.target, speed, started); }

    // Writes the settings file; the path of the transaction log, or nothing.
    std::optional<std::string> write_settings() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorel-driver.XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            run.report.fail("cannot make a scratch directory");
            return std::nullopt;
        }
        scratch.path = pattern;
        // C-Kermit reads backslashes and braces in a command: only a plain path is given to it.
        if (!plain_path(scratch.path)) {
            run.report.fail("the scratch directory " + scratch.path + " has a name C-Kermit cannot take");
            return std::nullopt;
        }
        const std::string log = scratch.path + "/transactions";
        const std::string settings = std::string(kermit_settings) + "log transactions " + log + "\n";
        const std::string file = scratch.path + "/settings.ksc";
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, settings.data(), settings.size()) != static_cast<ssize_t>(settings.size())) {
            if (fd >= 0) ::close(fd);
            run.report.fail("cannot write C-Kermit's settings");
            return std::nullopt;
        }
        ::close(fd);
        return log;
    }

    // C-Kermit takes the line already open on descriptor 3, so it makes no lock file of its
    // own (the line is under Quorel's lock); speed 0 leaves the line at the speed it runs at.
    ToolOutcome run_kermit(const std::string& kermit, const SerialLine& line, const std::string& directory,
                           const std::vector<std::string>& action, const std::string& watched,
                           const std::function<std::uint64_t()>& position) {
        ToolLaunch launch;
        launch.argv = {kermit, "-y", scratch.path + "/settings.ksc", "-l", "3"};
        if (speed != 0) launch.argv.insert(launch.argv.end(), {"-b", std::to_string(speed)});
        launch.argv.insert(launch.argv.end(), {"-p", command.parity, "-i"});
        launch.argv.insert(launch.argv.end(), action.begin(), action.end());
        launch.directory = directory;
        launch.wiring = LineWiring::descriptor_3;
        launch.watched_directory = watched;
        launch.silence_limit_s = run.silence_limit_s;
        ToolWatch watch;
        watch.messages = [this](std::string_view bytes) { run.text.tool_said(bytes); };
        watch.tick = [this, position](std::uint64_t, unsigned silent) {
            run.record.phase = command.send ? TransferPhase::sending : TransferPhase::receiving;
            if (silent >= silent_phase_after_s) run.record.phase = TransferPhase::silent;
            run.record.silent_seconds = silent;
            if (position) run.record.position = position();
            run.record.batch_bytes = run.record.position;
            run.show_progress();
        };
        run.show_phase(TransferPhase::waiting);
        started = now_ms();
        return run_tool(launch, line, watch);
    }

    int send(DosLookup& lookup, const std::string& kermit) {
        std::string error;
        auto files = files_to_send(lookup, command.target, error);
        if (!files) return refuse(error);
        auto line = open_line(device, speed, run.report);
        if (!line) return refuse("");
        const auto log_path = write_settings();
        if (!log_path) return refuse("");
        std::vector<std::string> action = {"-s"};
        for (const auto& file : *files) action.push_back(file.host_path);
        run.record.file_count = static_cast<std::uint32_t>(files->size());
        run.record.file_number = 1;
        run.record.file = files->front().dos_path;
        char cwd[4096];
        const ToolOutcome outcome = run_kermit(kermit, *line, ::getcwd(cwd, sizeof cwd) ? cwd : "/", action, "", nullptr);
        run.show_phase(TransferPhase::ending);
        if (outcome.end == ToolEnd::not_started) return refuse("kermit could not be started: " + outcome.error);
        const auto ended = ended_because(outcome, run.silence_limit_s);
        int status = outcome.status;
        if (status == 0 && !ended) {
            for (const auto& file : *files) run.report.log('S', file.size, line->speed, outcome.elapsed_ms, false, file.dos_path);
        } else {
            if (status == 0) status = 1;
            run.report.fail(ended ? *ended : "the transfer failed " + said_status("kermit", outcome.status));
            const auto log = parse_kermit_transactions(read_small_file(*log_path));
            for (const auto& file : *files) {
                const bool sent = kermit_sent_whole(log, file.host_path);
                run.report.log(sent ? 'S' : 'E', sent ? file.size : 0, line->speed, outcome.elapsed_ms, !sent, file.dos_path);
            }
        }
        return run.end(status);
    }

    int receive(DosLookup& lookup, const std::string& kermit) {
        if (is_list_argument(command.target))
            return refuse("kermit -r receives one file, not a list of files");
        std::string error, dir, as_name;
        if (command.target.back() == '\\') {
            auto found = lookup.host_path(command.target, true, error);
            if (!found) return refuse(error);
            dir = *found;
        } else {
            auto host = lookup.host_path(command.target, false, error);
            if (!host) return refuse(error);
            struct stat st;
            if (::stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                dir = *host;
            } else {
                const auto slash = host->rfind('/');
                dir = slash == 0 ? "/" : host->substr(0, slash);
                as_name = host->substr(slash + 1);
            }
        }
        struct stat st;
        if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return refuse("the directory of " + command.target + " does not exist");
        if (::access(dir.c_str(), W_OK) != 0) return refuse("the directory of " + command.target + " cannot be written");
        auto line = open_line(device, speed, run.report);
        if (!line) return refuse("");
        auto incoming = ReceiveDirectory::make(dir, error);
        if (!incoming) return refuse("cannot make a receive directory in " + command.target + ": " + error);
        const auto log_path = write_settings();
        if (!log_path) return refuse("");

        std::vector<std::string> action = {"-r"};
        if (!as_name.empty()) action.insert(action.end(), {"-a", "./" + as_name});
        const auto position = [&incoming]() -> std::uint64_t {
            const auto waiting = incoming->waiting_files();
            return waiting.empty() ? 0 : incoming->size_of(waiting.back()).value_or(0);
        };
        const ToolOutcome outcome = run_kermit(kermit, *line, incoming->path(), action, dir, position);
        if (outcome.end == ToolEnd::not_started) return refuse("kermit could not be started: " + outcome.error);
        const auto ended = ended_because(outcome, run.silence_limit_s);
        run.show_phase(outcome.end == ToolEnd::disk_full ? TransferPhase::disk_full : TransferPhase::ending);
        if (ended) run.report.fail(*ended);

        std::string dos_dir = command.target;
        if (!as_name.empty()) {
            const auto backslash = dos_dir.rfind('\\');
            dos_dir = backslash == std::string::npos ? "" : dos_dir.substr(0, backslash);
        }
        const auto log = parse_kermit_transactions(read_small_file(*log_path));
        const std::string prefix = incoming->path() + "/";
        const ReceivedWhole whole = [&](const std::string& name, std::uint64_t size) {
            return kermit_received_whole(log, prefix + name, size);
        };
        KeptFiles files;
        keep_waiting(run, *incoming, whole, 'R', outcome.elapsed_ms, line->speed, dos_dir, false, files);
        return end_receive(run, outcome, files, ended.has_value(), "kermit", line->speed, command.target, 0);
    }
};

} // namespace

int run_pckermit(const std::vector<std::string>& args) {
    Pckermit kermit;
    std::string why;
    auto command = parse(args, why);
    const auto usage = [&](const std::string& reason) { return kermit.run.refuse_usage(reason, kermit_usage); };
    if (!command) return usage(why);
    kermit.command = *command;
    if (!all_digits(command->speed))
        return usage("the speed must be a number of bits per second, not '" + kermit.run.printable(command->speed) + "'");
    kermit.speed = std::stoul(command->speed.substr(0, 9));
    const std::string& line = command->line;
    const bool com = line.size() == 4 && (line[0] == 'C' || line[0] == 'c') && (line[1] == 'O' || line[1] == 'o') &&
                     (line[2] == 'M' || line[2] == 'm') && (line[3] == '1' || line[3] == '2');
    if (!com) return usage("the line must be COM1 or COM2, not '" + kermit.run.printable(line) + "'");
    kermit.device = *serial_device(line.substr(3));
    const auto tool = find_tool({"kermit", "ckermit"});
    if (!tool) return kermit.refuse("kermit (C-Kermit) is not installed");
    std::string error;
    auto lookup = DosLookup::from_environment(error);
    if (!lookup) return kermit.refuse(error);
    return command->send ? kermit.send(*lookup, *tool) : kermit.receive(*lookup, *tool);
}

} // namespace quorel
