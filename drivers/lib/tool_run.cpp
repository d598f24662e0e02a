// SPDX-License-Identifier: MIT
#include "drivers/lib/tool_run.h"

#include "drivers/lib/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace quorel {

namespace {

constexpr std::uint64_t tick_ms = 250;
constexpr std::size_t pump_bytes = 64u << 10;

// What the tool has read so far (from the line, mostly): while it grows, the line is not silent.
std::uint64_t bytes_read_by(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/io", static_cast<int>(pid));
    FILE* file = std::fopen(path, "re");
    if (!file) return 0;
    unsigned long long value = 0;
    char name[32];
    unsigned long long figure;
    while (std::fscanf(file, "%31s %llu", name, &figure) == 2)
        if (std::strcmp(name, "rchar:") == 0) value = figure;
    std::fclose(file);
    return value;
}

[[noreturn]] void start_tool(const ToolLaunch& launch, const SerialLine& line, int input, int messages,
                             int report) {
    ::setsid();                          // no terminal, and a group of its own
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the driver
    release_stop_signals_in_child();
    int error = 0;
    const int null = ::open("/dev/null", O_RDWR);
    if (launch.wiring == LineWiring::standard_io) {
        if (::dup2(input, 0) < 0 || ::dup2(line.fd, 1) < 0 || ::dup2(messages, 2) < 0) error = errno;
    } else {
        if (::dup2(null, 0) < 0 || ::dup2(messages, 1) < 0 || ::dup2(messages, 2) < 0 || ::dup2(line.fd, 3) < 0)
            error = errno;
    }
    if (error == 0 && ::chdir(launch.directory.c_str()) != 0) error = errno;
    if (error == 0) {
        std::vector<char*> argv;
        for (const auto& arg : launch.argv) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        error = errno;
    }
    ssize_t ignored = ::write(report, &error, sizeof error);
    (void)ignored;
    ::_exit(127);
}

// Whether the tool has ended, or with WAIT once it has; it is left unreaped, so that its
// process id, its group's and its session's, stays the tool's: a signal to the group after the
// reaping could reach whatever process was given the number next.
bool tool_ended(pid_t pid, bool wait = false) {
    siginfo_t info{};
    int done;
    do done = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | (wait ? 0 : WNOHANG));
    while (done < 0 && errno == EINTR);
    return done < 0 || info.si_pid == pid;
}

void end_group(pid_t pid, bool& ended) {
    ::kill(-pid, SIGTERM);
    ::kill(-pid, SIGCONT);
    const std::uint64_t deadline = now_ms() + 400;
    while (!ended && now_ms() < deadline) {
        if (tool_ended(pid)) ended = true;
        else {
            const timespec pause{0, 10'000'000};
            ::nanosleep(&pause, nullptr);
        }
    }
    ::kill(-pid, SIGKILL);
    if (!ended) ended = tool_ended(pid, true);
}

} // namespace

std::uint64_t now_ms() {
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000;
}

unsigned silence_limit_from_environment() {
    const char* text = std::getenv("QUOREL_SILENT_SECONDS");
    if (!text || !*text) return 60;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    return *end == '\0' && value >= 1 && value <= 86400 ? static_cast<unsigned>(value) : 60;
}

bool disk_is_full(const std::string& directory) {
    struct statvfs fs;
    if (::statvfs(directory.c_str(), &fs) != 0) return false;
    return fs.f_bavail == 0 || (fs.f_files > 0 && fs.f_favail == 0);
}

ToolOutcome run_tool(const ToolLaunch& launch, const SerialLine& line, const ToolWatch& watch) {
    ToolOutcome outcome;
    int messages[2], report[2], input[2] = {-1, -1};
    if (::pipe2(messages, O_CLOEXEC) != 0) {
        outcome.error = std::strerror(errno);
        return outcome;
    }
    if (::pipe2(report, O_CLOEXEC) != 0 || (launch.line_through_pipe && ::pipe2(input, O_CLOEXEC) != 0)) {
        outcome.error = std::strerror(errno);
        ::close(messages[0]);
        ::close(messages[1]);
        return outcome;
    }
    if (launch.line_through_pipe) make_raw(line);
    const std::uint64_t started = now_ms();
    const pid_t pid = ::fork();
    if (pid == 0) start_tool(launch, line, launch.line_through_pipe ? input[0] : line.fd, messages[1], report[1]);
    ::close(messages[1]);
    ::close(report[1]);
    if (input[0] >= 0) ::close(input[0]);
    if (pid < 0) {
        outcome.error = std::strerror(errno);
        ::close(messages[0]);
        ::close(report[0]);
        if (input[1] >= 0) ::close(input[1]);
        restore_line(line);
        return outcome;
    }
    int exec_error = 0;
    ssize_t got;
    do got = ::read(report[0], &exec_error, sizeof exec_error);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);

    ::fcntl(messages[0], F_SETFL, O_NONBLOCK);
    // lrzsz writes a progress line every kilobyte: with room for them it never waits on us.
    ::fcntl(messages[0], F_SETPIPE_SZ, 1 << 20);
    int line_input = -1; // the line's read side, while it is pumped
    if (input[1] >= 0) {
        ::fcntl(input[1], F_SETFL, O_NONBLOCK);
        ::fcntl(input[1], F_SETPIPE_SZ, 1 << 20); // room for a burst while the tool is busy
        // Read only when poll says the line has bytes (it is raw, so a read then returns at
        // once); never made non-blocking, as that flag would hold for the tool's writes too.
        line_input = ::fcntl(line.fd, F_DUPFD_CLOEXEC, 10);
    }
    std::string pending; // line bytes not yet taken by the tool
    char buffer[pump_bytes];
    bool ended = false, messages_open = true;
    std::uint64_t last_tick = started, last_activity = started, seen_read = 0, ended_at = 0;
    outcome.end = ToolEnd::exited;

    auto stop = [&](ToolEnd why) {
        if (outcome.end == ToolEnd::exited) outcome.end = why;
        if (!ended) end_group(pid, ended);
    };

    while (!ended || (messages_open && now_ms() - ended_at < 200)) {
        pollfd fds[4];
        nfds_t count = 0;
        fds[count++] = {stop_signal_fd(), POLLIN, 0};
        const nfds_t at_messages = messages_open ? count : 99;
        if (messages_open) fds[count++] = {messages[0], POLLIN, 0};
        const nfds_t at_line = line_input >= 0 && pending.empty() && !ended ? count : 99;
        if (at_line != 99) fds[count++] = {line_input, POLLIN, 0};
        const nfds_t at_input = input[1] >= 0 && !pending.empty() ? count : 99;
        if (at_input != 99) fds[count++] = {input[1], POLLOUT, 0};
        ::poll(fds, count, ended ? 20 : static_cast<int>(tick_ms));

        if (!ended && tool_ended(pid)) {
            ended = true;
            ended_at = now_ms();
        }
        if (const int sig = stop_signal(); sig != 0 && !ended) {
            outcome.stop_signal = sig;
            stop(ToolEnd::stopped);
            ended_at = now_ms();
        }
        if (at_messages != 99 && fds[at_messages].revents) {
            for (;;) {
                const ssize_t n = ::read(messages[0], buffer, sizeof buffer);
                if (n > 0) {
                    // A tool's own words (its retries) are no sign of life from the other side.
                    if (watch.messages) watch.messages(std::string_view(buffer, static_cast<std::size_t>(n)));
                    continue;
                }
                if (n == 0 || (errno != EAGAIN && errno != EINTR)) messages_open = false;
                break;
            }
        }
        if (at_line != 99 && fds[at_line].revents) {
            const ssize_t n = ::read(line_input, buffer, sizeof buffer);
            if (n > 0) {
                pending.assign(buffer, static_cast<std::size_t>(n));
                last_activity = now_ms();
                // Straight on to the tool when its pipe has room, without another round.
                const ssize_t wrote = ::write(input[1], pending.data(), pending.size());
                if (wrote > 0) pending.erase(0, static_cast<std::size_t>(wrote));
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                // The line hung up: the tool gets the end of its input.
                ::close(line_input);
                line_input = -1;
            }
        }
        if (at_input != 99 && fds[at_input].revents) {
            const ssize_t n = ::write(input[1], pending.data(), pending.size());
            if (n > 0) pending.erase(0, static_cast<std::size_t>(n));
            else if (n < 0 && errno != EAGAIN && errno != EINTR) pending.clear();
        }
        const std::uint64_t now = now_ms();
        if (!ended && now - last_tick >= tick_ms) {
            last_tick = now;
            const std::uint64_t read = bytes_read_by(pid);
            if (read != seen_read) {
                seen_read = read;
                last_activity = now;
            }
            const auto silent = static_cast<unsigned>((now - last_activity) / 1000);
            if (watch.tick) watch.tick(now - started, silent);
            if (silent >= launch.silence_limit_s) stop(ToolEnd::silent);
            else if (!launch.watched_directory.empty() && disk_is_full(launch.watched_directory))
                stop(ToolEnd::disk_full);
            if (ended) ended_at = now_ms();
        }
    }
    // Nothing the tool started is left behind; then the tool is reaped, and its number freed.
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::close(messages[0]);
    if (input[1] >= 0) ::close(input[1]);
    if (line_input >= 0) ::close(line_input);
    restore_line(line);
    outcome.elapsed_ms = now_ms() - started;
    if (got == static_cast<ssize_t>(sizeof exec_error)) {
        outcome.end = ToolEnd::not_started;
        outcome.error = std::strerror(exec_error);
        return outcome;
    }
    outcome.status = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    return outcome;
}

} // namespace quorel
