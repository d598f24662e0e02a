// SPDX-License-Identifier: MIT
#include "host/process/run_group.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace quorel {
namespace {

// What /proc/PID/stat says of a process: its state, parent and group.
struct ProcessState {
    char state = 0;
    pid_t parent = 0;
    pid_t group = 0;
};

// Parses "PID (NAME) S PPID PGRP ..."; the name may hold blanks and parentheses, so the fields
// are counted from its last ')'.
bool parse_stat(const char* text, ProcessState& out) {
    const char* close = std::strrchr(text, ')');
    if (!close || close[1] != ' ' || !close[2]) return false;
    out.state = close[2];
    char* end = nullptr;
    const long parent = std::strtol(close + 3, &end, 10);
    if (end == close + 3) return false;
    const char* at = end;
    const long group = std::strtol(at, &end, 10);
    if (end == at) return false;
    out.parent = static_cast<pid_t>(parent);
    out.group = static_cast<pid_t>(group);
    return true;
}

bool read_state(const char* pid_name, ProcessState& out) {
    char path[64] = "/proc/";
    if (std::strlen(pid_name) > 32) return false;
    std::strcat(path, pid_name);
    std::strcat(path, "/stat");
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[1024];
    ssize_t got;
    do got = ::read(fd, text, sizeof text - 1);
    while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got <= 0) return false;
    text[got] = '\0';
    return parse_stat(text, out);
}

bool all_digits(const char* name) {
    if (!*name) return false;
    for (; *name; ++name)
        if (*name < '0' || *name > '9') return false;
    return true;
}

// The entries of getdents64, read straight from the system: opendir may allocate.
struct LinuxDirent {
    ino64_t inode;
    off64_t next;
    unsigned short length;
    unsigned char type;
    char name[];
};

} // namespace

bool leader_ended(pid_t leader) noexcept {
    const int saved_errno = errno;
    siginfo_t info{};
    int done;
    do done = ::waitid(P_PID, static_cast<id_t>(leader), &info, WEXITED | WNOHANG | WNOWAIT);
    while (done < 0 && errno == EINTR);
    errno = saved_errno;
    // ECHILD: no such child any more (reaped elsewhere), which is ended too.
    return done < 0 || info.si_pid == leader;
}

bool others_in_group(pid_t leader) noexcept {
    const int saved_errno = errno;
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) {
        errno = saved_errno;
        return false;
    }
    const pid_t self = ::getpid();
    bool found = false;
    alignas(LinuxDirent) char buffer[8192];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, proc, buffer, sizeof buffer);
        if (got <= 0) break;
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const LinuxDirent*>(buffer + at);
            at += entry->length;
            if (!all_digits(entry->name)) continue;
            ProcessState process;
            if (!read_state(entry->name, process) || process.group != leader) continue;
            const pid_t pid = static_cast<pid_t>(std::strtol(entry->name, nullptr, 10));
            if (pid == leader) continue;
            if (process.state == 'Z' && process.parent == self) {
                ::waitpid(pid, nullptr, WNOHANG); // an orphan of the run, taken over: gone now
                continue;
            }
            if (process.state != 'Z' && process.state != 'X') found = true;
        }
    }
    ::close(proc);
    errno = saved_errno;
    return found;
}

int reap_leader(pid_t leader) noexcept {
    const int saved_errno = errno;
    int status = 0;
    while (::waitpid(leader, &status, 0) < 0 && errno == EINTR) {
    }
    errno = saved_errno;
    return status;
}

} // namespace quorel
