// SPDX-License-Identifier: MIT
#include "drivers/lib/driver_run.h"

#include "contract/environment_names.h"
#include "contract/safe_text.h"
#include "drivers/lib/send_list.h"
#include "drivers/lib/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace quorel {

namespace {

// Holds the steps a driver goes through around its tool: setting up the reports from the
// environment, finding the tool, keeping the received files and settling the exit status. A
// receive passes waiting files through keep_one, directly or by keep_waiting, and KeptFiles
// carries the outcome from call to call. end_receive reads that state last, so it must follow the
// keeping. An unset variable and an empty one read the same here.
std::string environment_value(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A negative descriptor means there is none; it skips the fcntl and is passed to the
// ProgressWriter as it is.
int progress_descriptor() {
    const int fd = ProgressWriter::descriptor_of(std::getenv(progress_variable));
    if (fd >= 0) ::fcntl(fd, F_SETFD, FD_CLOEXEC); // the tools never write to it
    return fd;
}

// Compares device and inode, so two spellings of one directory, or a symbolic link to it, count as
// the same. A path that cannot be examined matches nothing.
bool same_directory(const std::string& a, const std::string& b) {
    struct stat one, other;
    return ::stat(a.c_str(), &one) == 0 && ::stat(b.c_str(), &other) == 0 && one.st_dev == other.st_dev &&
           one.st_ino == other.st_ino;
}

} // namespace

TextEncoding encoding_of_locale() {
    return locale_text_encoding(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

// report keeps a reference to text, so text has to stay declared before it: members are built in
// that order and destroyed in reverse.
DriverRun::DriverRun(std::string driver)
    : text(environment_value(messages_variable), encoding_of_locale()),
      report(std::move(driver), environment_value(transfer_log_variable), environment_value(note_variable), text),
      progress(progress_descriptor()), silence_limit_s(silence_limit_from_environment()) {}

void DriverRun::show_progress() { progress.report(record, now_ms()); }

void DriverRun::show_phase(TransferPhase phase) {
    record.phase = phase;
    show_progress();
}

int DriverRun::end(int status) {
    show_phase(TransferPhase::done);
    text.finish();
    return status;
}

// started is an earlier now_ms() value, from which the logged time is counted. Unlike end, this
// sends no done record to the progress.
int DriverRun::refuse(std::string_view why, std::string_view target, unsigned long bps, std::uint64_t started) {
    if (!why.empty()) report.fail(why);
    for (const std::string& name : names_refused(target)) report.log('E', 0, bps, now_ms() - started, true, name);
    text.finish();
    return 1;
}

int DriverRun::refuse_usage(std::string_view why, std::string_view usage) {
    report.fail(why);
    report.say(usage);
    text.finish();
    return 1;
}

bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string said_status(std::string_view tool_name, int status) {
    std::string text = "(";
    text += tool_name;
    text += " ended with status ";
    text += std::to_string(status);
    text += ')';
    return text;
}

std::string DriverRun::printable(std::string_view name) const { return safe_text(name, text.encoding(), '_'); }

std::optional<std::string> find_tool(const std::vector<const char*>& names) {
    // The outer loop runs over the names, so an earlier name found late in PATH wins over a later
    // name found early. An unset or empty PATH falls back to the two standard directories.
    const std::string path = environment_value("PATH").empty() ? "/usr/bin:/bin" : environment_value("PATH");
    for (const char* name : names) {
        std::size_t at = 0;
        // The comparison includes the end so that a trailing empty entry is seen: in "/bin:" the
        // second round starts at 5, the size, and yields an empty entry, which stands for the
        // working directory.
        while (at <= path.size()) {
            std::size_t end = path.find(':', at);
            if (end == std::string::npos) end = path.size();
            const std::string dir = path.substr(at, end - at);
            at = end + 1;
            const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
            struct stat st;
            // A directory can pass the X_OK test too, so the regular file test is needed besides
            // it.
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
    }
    return std::nullopt;
}

// An empty directory adds no backslash and leaves the bare name; one that already ends in a
// backslash, such as "C:\", gets no second.
std::string dos_join(std::string_view directory, std::string_view name) {
    std::string joined(directory);
    if (!joined.empty() && joined.back() != '\\') joined += '\\';
    joined += name;
    return joined;
}

std::vector<std::string> log_names_in(const std::string& log_path, const std::string& directory) {
    if (log_path.empty()) return {};
    const auto slash = log_path.rfind('/');
    // A log directly under the root, such as "/dsz.log", has its slash at 0; cutting there would
    // leave an empty parent, so "/" is given instead.
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : log_path.substr(0, slash);
    const std::string name = slash == std::string::npos ? log_path : log_path.substr(slash + 1);
    if (name.empty() || !same_directory(parent, directory)) return {};
    return {name};
}

std::optional<std::string> ended_because(const ToolOutcome& outcome, unsigned silence_limit_s) {
    switch (outcome.end) {
    case ToolEnd::silent: return "the line was silent for " + std::to_string(silence_limit_s) + " s";
    case ToolEnd::disk_full: return std::string("the disk is full");
    case ToolEnd::stopped:
        // Only SIGHUP is worded as a hang-up; every other stop signal is put down to the user.
        return std::string(outcome.stop_signal == SIGHUP ? "the terminal hung up: the transfer was ended"
                                                         : "the transfer was ended by the user");
    default: return std::nullopt;
    }
}

void keep_one(DriverRun& run, ReceiveDirectory& incoming, const std::string& name, const ReceivedWhole& whole,
              char letter, std::uint64_t elapsed_ms, std::uint64_t bps, std::string_view dos_dir, bool replace,
              KeptFiles& files) {
    // The name is entered before its fate is known, so a file that fails is also dealt with, and
    // logged, only once.
    if (!files.kept.insert(name).second) return;
    files.any = true;
    // Read while the file still waits under this name, because both discard and keep take it away
    // from there.
    const std::uint64_t size = incoming.size_of(name).value_or(0);
    if (!whole(name, size)) {
        incoming.discard(name);
        files.failed = true;
        run.report.fail(run.printable(name) + " was not received completely and was not kept");
        run.report.log('E', size, bps, elapsed_ms, true, dos_join(dos_dir, name));
        return;
    }
    if (!files.reserved) files.reserved = log_names_in(run.report.log_path(), incoming.target());
    std::string error;
    const auto final_name = incoming.keep(name, replace, *files.reserved, error);
    if (!final_name) {
        incoming.discard(name);
        files.failed = true;
        run.report.fail(run.printable(name) + " could not be moved into " + std::string(dos_dir) + ": " + error);
        run.report.log('E', size, bps, elapsed_ms, true, dos_join(dos_dir, name));
        return;
    }
    // Nothing is said when the new name is just the printable form of the sender's name, since the
    // message would show the same name twice.
    if (*final_name != name && run.printable(name) != *final_name)
        run.report.say(run.printable(name) + " was received as " + run.printable(*final_name));
    run.report.log(letter, size, bps, elapsed_ms, false, dos_join(dos_dir, *final_name));
}

void keep_waiting(DriverRun& run, ReceiveDirectory& incoming, const ReceivedWhole& whole, char letter,
                  std::uint64_t elapsed_ms, std::uint64_t bps, std::string_view dos_dir, bool replace,
                  KeptFiles& files) {
    for (const std::string& name : incoming.waiting_files()) {
        if (files.kept.count(name)) continue;
        // Asked anew for each file, so a signal that comes during the loop affects the files after
        // it. The check that answers false sends keep_one down its path for incomplete files,
        // which discards and logs them.
        if (stop_signal() != 0) {
            const ReceivedWhole never = [](const std::string&, std::uint64_t) { return false; };
            keep_one(run, incoming, name, never, letter, elapsed_ms, bps, dos_dir, replace, files);
            continue;
        }
        keep_one(run, incoming, name, whole, letter, elapsed_ms, bps, dos_dir, replace, files);
    }
}

int end_receive(DriverRun& run, const ToolOutcome& outcome, const KeptFiles& files, bool ended,
                std::string_view tool_name, std::uint64_t bps, std::string_view nothing_name,
                std::uint64_t nothing_bytes) {
    int status = outcome.status;
    // Turns a tool's success into failure when a file was lost or the transfer was cut off; a
    // nonzero status of the tool is kept as it is.
    if ((files.failed || ended) && status == 0) status = 1;
    if (status != 0 && files.any && !files.failed && !ended)
        run.report.fail("the transfer ended early " + said_status(tool_name, outcome.status));
    // No file passed through keep_one, so no log line was written for this receive; the failure
    // gets one here. A tool that brought nothing but ended with 0, and was not cut off, logs
    // nothing.
    if (status != 0 && !files.any) {
        if (!ended) run.report.fail("nothing was received " + said_status(tool_name, outcome.status));
        run.report.log('E', nothing_bytes, bps, outcome.elapsed_ms, true, nothing_name);
    }
    return run.end(status);
}

// For example "/opt/bin/dsz.com" becomes "DSZ.COM" and then "DSZ". Upper case comes first, so the
// endings need testing in one form only.
std::string driver_name_of(std::string_view argv0) {
    const auto slash = argv0.rfind('/');
    std::string name(slash == std::string_view::npos ? argv0 : argv0.substr(slash + 1));
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The length must exceed 4 so that a name made only of the ending, ".COM", is not cut to
    // nothing.
    if (name.size() > 4 && (name.ends_with(".COM") || name.ends_with(".EXE"))) name.resize(name.size() - 4);
    return name;
}

} // namespace quorel
