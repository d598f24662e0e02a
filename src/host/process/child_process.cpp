// SPDX-License-Identifier: MIT
#include "host/process/child_process.h"
#include "host/process/run_group.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace quorel {

namespace {
// The child being waited for; it leads its own process group, so this is that group too.
std::atomic<pid_t> running_child{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

// The temporary files of the run (its log, its note, its messages and a list of files with
// their identities), removed however the program ends (fixed buffers: the signal handler
// reads them).
constexpr int most_run_files = 5;
char run_file[most_run_files][PATH_MAX];
std::atomic<bool> run_file_set[most_run_files]{};

void forget_run_files() {
    for (auto& set : run_file_set) set.store(false);
}
// The child's own TMPDIR; the signal handler can only remove it once the child emptied it.
char run_directory[PATH_MAX];
std::atomic<bool> run_directory_set{false};

} // namespace

void set_variable(std::vector<std::string>& environment, std::string_view name, std::string_view value) {
    const std::string prefix = std::string(name) + "=";
    std::erase_if(environment, [&](const std::string& entry) { return entry.starts_with(prefix); });
    environment.push_back(prefix + std::string(value));
}

std::string make_run_directory(std::vector<std::string>& environment) {
    std::string base = "/tmp";
    for (const std::string& entry : environment)
        if (entry.starts_with("TMPDIR=") && entry.size() > 7) base = entry.substr(7);
    std::string directory = base + "/quorel-run.XXXXXX";
    if (directory.size() >= sizeof run_directory || !::mkdtemp(directory.data())) return {};
    set_variable(environment, "TMPDIR", directory);
    std::memcpy(run_directory, directory.c_str(), directory.size() + 1);
    run_directory_set.store(true);
    return directory;
}

namespace {

void pause_ms(long ms) {
    const timespec pause{0, ms * 1'000'000};
    ::nanosleep(&pause, nullptr);
}

// Waits up to MS for everything of the run to end, its leader left unreaped.
bool run_ends_within(pid_t leader, int ms) {
    for (int waited = 0; waited < ms; waited += 20) {
        if (!run_group_alive(leader)) return true;
        pause_ms(20);
    }
    return !run_group_alive(leader);
}

// Ends every process left in the group, each step given half a second: SIGTERM (with SIGCONT
// for a stopped one), then SIGHUP (an interactive shell ignores SIGTERM but leaves on a
// hang-up), then SIGKILL. One signal at a time: a script's shell that gets a second one while
// it runs its exit trap dies before the trap has cleaned up. The leader is not reaped here, so
// the group's number stays the run's. Safe in a signal handler.
void end_group(pid_t leader) noexcept {
    if (leader <= 0 || !run_group_alive(leader)) return;
    ::kill(-leader, SIGTERM);
    ::kill(-leader, SIGCONT);
    if (run_ends_within(leader, 500)) return;
    ::kill(-leader, SIGHUP);
    if (run_ends_within(leader, 500)) return;
    ::kill(-leader, SIGKILL);
    run_ends_within(leader, 500);
}

// Ends the group of a run the user ended: SIGTERM (so the driver can say what became of its
// files), then SIGKILL for whatever is left after half a second.
void end_group_soon(pid_t leader) noexcept {
    ::kill(-leader, SIGTERM);
    ::kill(-leader, SIGCONT);
    if (run_ends_within(leader, 500)) return;
    ::kill(-leader, SIGKILL);
    run_ends_within(leader, 500);
}

// Reads what the driver reported so far, at most a full pipe's worth, and hands it on; false
// once its end is closed. A driver that never stops writing still leaves the watch its ticks.
bool pass_progress(int fd, DriverWatch& watch) {
    constexpr int most_reads = 16; // 64 KiB
    char buffer[4096];
    for (int reads = 0; reads < most_reads; ++reads) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            watch.progress(std::string_view(buffer, static_cast<std::size_t>(got)));
            continue;
        }
        return got < 0 && (errno == EAGAIN || errno == EINTR);
    }
    return true;
}

// Waits for a watched child while the program keeps the terminal: its progress as it comes,
// the watch's tick at least every 50 ms (the watch reads the keys and draws), its end. When
// the watch asks for it, the child's group is ended. The child is left unreaped.
void wait_watching(pid_t pid, const ChildWatch& watched) {
    constexpr int tick_every_ms = 50;
    DriverWatch& watch = *watched.watch;
    bool progress_open = watched.progress_read >= 0;
    for (;;) {
        if (leader_ended(pid)) break;
        if (progress_open) {
            pollfd ready{watched.progress_read, POLLIN, 0};
            if (::poll(&ready, 1, tick_every_ms) > 0) progress_open = pass_progress(watched.progress_read, watch);
        } else {
            pause_ms(tick_every_ms);
        }
        if (watch.tick()) {
            end_group_soon(pid);
            break;
        }
    }
    if (progress_open) pass_progress(watched.progress_read, watch); // its last words
}
} // namespace

void end_running_child() noexcept {
    for (int i = 0; i < most_run_files; ++i)
        if (run_file_set[i].load()) ::unlink(run_file[i]);
    end_group(running_child.load());
    if (run_directory_set.load()) ::rmdir(run_directory);
}

// Only async-signal-safe calls between fork and execve.
[[noreturn]] static void start_in_child(const ChildLaunch& launch, char* const* argv, char* const* envp,
                                        pid_t parent, const int (&go)[2], int report) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
        ::_exit(127);
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP)
            ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::setpgid(0, 0);
    if (launch.watched.watch) {
        // The program keeps the terminal: the child reads nothing from it and writes to it
        // only through the program.
        const int empty = ::open("/dev/null", O_RDONLY);
        if (empty > 0) {
            ::dup2(empty, 0);
            ::close(empty);
        }
        if (launch.watched.output >= 0) {
            ::dup2(launch.watched.output, 1);
            ::dup2(launch.watched.output, 2);
        }
        if (launch.watched.progress_write >= 0) ::fcntl(launch.watched.progress_write, F_SETFD, 0);
    }
    // The parent gives the new group the terminal, then closes its end of `go`.
    ::close(go[1]);
    char byte;
    while (::read(go[0], &byte, 1) < 0 && errno == EINTR) {
    }
    int error = 0;
    if (::chdir(launch.working_directory.c_str()) != 0)
        error = errno;
    else {
        ::execve(launch.program.c_str(), argv, envp);
        error = errno;
    }
    ssize_t ignored = ::write(report, &error, sizeof error);
    (void)ignored;
    ::_exit(127);
}

namespace {
// The argument and environment vectors execve takes, pointing into the strings kept here.
struct ExecVectors {
    std::vector<std::string> environment;
    std::vector<char*> argv, envp;
};

void fill_exec_vectors(const ChildLaunch& launch, ExecVectors& vectors) {
    for (const auto& a : launch.arguments)
        vectors.argv.push_back(const_cast<char*>(a.c_str()));
    vectors.argv.push_back(nullptr);
    for (const auto& e : vectors.environment)
        vectors.envp.push_back(const_cast<char*>(e.c_str()));
    vectors.envp.push_back(nullptr);
}

// Whatever the child left in its temporary directory goes with the directory.
void remove_run_directory(const std::string& directory) {
    run_directory_set.store(false);
    std::error_code ignored;
    if (!directory.empty()) std::filesystem::remove_all(directory, ignored);
}

// Copies the run's temporary files where the signal handler can find them.
void remember_run_files(const ChildLaunch& launch) {
    forget_run_files();
    for (std::size_t i = 0; i < launch.temporary_files.size() && i < most_run_files; ++i) {
        const std::string& file = launch.temporary_files[i];
        if (file.empty() || file.size() >= sizeof run_file[i]) continue;
        std::memcpy(run_file[i], file.c_str(), file.size() + 1);
        run_file_set[i].store(true);
    }
}

ExecResult not_started(const ChildLaunch& launch, int error) {
    ExecResult result;
    result.program = launch.program;
    result.outcome = ExecResult::Outcome::failed;
    result.message = launch.shown_name + " could not be started: " + std::strerror(error);
    return result;
}

// The errno the child sent back when it could not run the program; got is the bytes read
// (sizeof error only when it failed: the pipe closes empty on a successful execve).
ssize_t read_exec_report(int report, int& error) {
    ssize_t got;
    do
        got = ::read(report, &error, sizeof error);
    while (got < 0 && errno == EINTR);
    ::close(report);
    return got;
}

// Waits for the child to end, leaving it unreaped; Ctrl-Z in the child stops the whole job,
// the program with it, and it goes on together.
void wait_for_child(pid_t pid, Display& display) {
    for (;;) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WSTOPPED | WNOWAIT) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (info.si_code != CLD_STOPPED)
            break;
        // The stop is taken (its report only: an end is left for the reaping).
        ::waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WNOHANG);
        display.stop_with_child(pid);
        ::kill(-pid, SIGCONT);
    }
}

ExecResult result_of_run(const ChildLaunch& launch, bool exec_failed, int error, int status) {
    ExecResult result;
    result.program = launch.program;
    if (exec_failed) {
        bool refused = error == ENOEXEC || error == EACCES || error == EPERM;
        result.outcome = refused ? ExecResult::Outcome::not_executable : ExecResult::Outcome::failed;
        result.message = refused ? launch.shown_name + " is not a program the system can run"
                                 : launch.shown_name + " could not be started: " + std::strerror(error);
        return result;
    }
    result.outcome = ExecResult::Outcome::ran;
    result.status = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    return result;
}
} // namespace

ExecResult run_child(const ChildLaunch& launch, Display& display) {
    ExecVectors vectors{launch.environment, {}, {}};
    if (launch.run_directory.empty()) run_directory_set.store(false);
    const std::string directory = !launch.run_directory.empty()      ? launch.run_directory
                                  : launch.own_temporary_directory ? make_run_directory(vectors.environment)
                                                                   : "";
    fill_exec_vectors(launch, vectors);

    int report[2], go[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        const int error = errno;
        remove_run_directory(directory);
        return not_started(launch, error);
    }
    if (::pipe2(go, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        remove_run_directory(directory);
        return not_started(launch, error);
    }
    // What the run leaves behind when its driver dies becomes the program's to reap and end.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    remember_run_files(launch);
    const bool watched = launch.watched.watch != nullptr;
    if (!watched) display.release_for_child();
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid == 0)
        start_in_child(launch, vectors.argv.data(), vectors.envp.data(), parent, go, report[1]);
    ::close(report[1]);
    ::close(go[0]);
    if (pid < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(go[1]);
        forget_run_files();
        remove_run_directory(directory);
        if (!watched) display.reclaim_after_child();
        return not_started(launch, error);
    }
    ::setpgid(pid, pid); // also here, so that the group stands before the child is given it
    running_child.store(pid);
    if (watched) display.driver_running(pid);
    else display.give_terminal_to(pid);
    ::close(go[1]);
    int error = 0;
    const ssize_t got = read_exec_report(report[0], error);
    const bool exec_failed = got == static_cast<ssize_t>(sizeof error);
    if (!watched) wait_for_child(pid, display);
    else if (!exec_failed) wait_watching(pid, launch.watched);
    // Nothing of the run outlives the child: what is left of its group is ended first, while
    // the unreaped child still holds the group's number.
    end_group(pid);
    running_child.store(0);
    const int status = reap_leader(pid);
    forget_run_files();
    remove_run_directory(directory);
    if (watched) display.driver_running(0);
    else display.reclaim_after_child();
    return result_of_run(launch, exec_failed, error, status);
}

} // namespace quorel
