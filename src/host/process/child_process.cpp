#include "host/process/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace quorel {

namespace {
std::atomic<pid_t> running_child{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);
} // namespace

void end_running_child() noexcept {
    pid_t pid = running_child.load();
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGHUP);
    const timespec pause{0, 20'000'000};
    for (int i = 0; i < 50; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) != 0)
            return; // ended (or no longer ours to wait for)
        ::nanosleep(&pause, nullptr);
    }
}

// Only async-signal-safe calls between fork and execve.
[[noreturn]] static void start_in_child(const ChildLaunch& launch, char* const* argv, char* const* envp,
                                        pid_t parent, int report) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
        ::_exit(127);
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP)
            ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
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

ExecResult run_child(const ChildLaunch& launch, Display& display) {
    ExecResult result;
    result.program = launch.program;
    std::vector<char*> argv, envp;
    for (const auto& a : launch.arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : launch.environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        result.outcome = ExecResult::Outcome::failed;
        result.message = launch.shown_name + " could not be started: " + std::strerror(errno);
        return result;
    }
    display.release_for_child();
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid == 0)
        start_in_child(launch, argv.data(), envp.data(), parent, report[1]);
    ::close(report[1]);
    if (pid < 0) {
        int error = errno;
        ::close(report[0]);
        display.reclaim_after_child();
        result.outcome = ExecResult::Outcome::failed;
        result.message = launch.shown_name + " could not be started: " + std::strerror(error);
        return result;
    }
    running_child.store(pid);
    int error = 0;
    ssize_t got;
    do
        got = ::read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    running_child.store(0);
    display.reclaim_after_child();

    if (got == static_cast<ssize_t>(sizeof error)) {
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

} // namespace quorel
