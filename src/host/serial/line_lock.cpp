// SPDX-License-Identifier: MIT
#include "host/serial/line_lock.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace quorel::host {
namespace {

// The lock files this process made, where a signal handler can reach them.
struct Slot {
    char path[PATH_MAX];
    volatile sig_atomic_t used;
};
constexpr int max_slots = 4;
Slot slots[max_slots];

} // namespace

// Four bytes that hold anything but blanks, digits and newlines are a binary int; anything else
// is read as text: blanks, digits, then a newline or the end. A binary id's first byte may well
// be a digit or a blank, so the text reading alone would get it wrong.
int parse_lock_pid(const char* data, long length) {
    bool text_bytes = true;
    for (long i = 0; i < length; ++i)
        text_bytes = text_bytes && (data[i] == ' ' || data[i] == '\n' || (data[i] >= '0' && data[i] <= '9'));
    if (length == static_cast<long>(sizeof(int)) && !text_bytes) {
        int binary = 0;
        std::memcpy(&binary, data, sizeof binary);
        return binary > 0 ? binary : 0;
    }
    long i = 0;
    while (i < length && data[i] == ' ') ++i;
    long pid = 0;
    long digits = 0;
    while (i < length && data[i] >= '0' && data[i] <= '9' && pid < INT_MAX / 10) {
        pid = pid * 10 + (data[i] - '0');
        ++i;
        ++digits;
    }
    return digits > 0 && (i == length || data[i] == '\n') ? static_cast<int>(pid) : 0;
}

namespace {

// Async-signal-safe read of a lock file's process id.
int pid_in_file(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return 0;
    char data[32];
    ssize_t length = 0;
    for (;;) {
        length = ::read(fd, data, sizeof data);
        if (length >= 0 || errno != EINTR) break;
    }
    ::close(fd);
    return length > 0 ? parse_lock_pid(data, length) : 0;
}

bool alive(int pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

int parent_of(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos) return 0;
    std::istringstream rest(text.substr(end + 1));
    std::string state;
    int ppid = 0;
    rest >> state >> ppid;
    return ppid;
}

// Whether `pid` is this process or one of its ancestors.
bool is_self_or_ancestor(int pid) {
    if (pid <= 1) return false; // init lends nothing: it is everyone's ancestor
    if (pid == ::getpid()) return true;
    int p = ::getppid();
    for (int steps = 0; p > 1 && steps < 4096; ++steps) {
        if (p == pid) return true;
        p = parent_of(p);
    }
    return false;
}

// The process's command name, or "" when it cannot be read.
std::string process_name(int pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// The process whose flock holds the device open at `fd`, from /proc/locks; 0 when unknown.
int flock_holder(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return 0;
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string id, kind, advisory, mode, place;
        int pid = 0;
        fields >> id >> kind;
        if (kind == "->") continue; // a process waiting for the lock, not holding it
        fields >> advisory >> mode >> pid >> place;
        unsigned major_number = 0, minor_number = 0;
        unsigned long inode = 0;
        if (kind != "FLOCK" || std::sscanf(place.c_str(), "%x:%x:%lu", &major_number, &minor_number, &inode) != 3)
            continue;
        if (major_number == major(st.st_dev) && minor_number == minor(st.st_dev) && inode == st.st_ino) return pid;
    }
    return 0;
}

enum class FileState { none, lent, in_use };

// What the lock file at `path` says; a stale one is removed.
FileState look_at(const std::string& path, LockOwner& owner) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return FileState::none;
    const int pid = pid_in_file(path.c_str());
    if (alive(pid)) {
        if (is_self_or_ancestor(pid)) return FileState::lent;
        owner = {pid, process_name(pid)};
        return FileState::in_use;
    }
    ::unlink(path.c_str()); // stale: no such process, or no process id at all
    return FileState::none;
}

// Writes this process's lock file at `path` (by way of a file of its own, linked into place so
// that two programs cannot both think they made it). EEXIST when another stands there.
int make_lock_file(const std::string& dir, const std::string& path) {
    const std::string temporary = dir + "/LTMP." + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return errno;
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
    const bool written = ::write(fd, text, static_cast<std::size_t>(length)) == length;
    const int write_error = errno;
    ::close(fd);
    int result = 0;
    if (!written) result = write_error ? write_error : EIO;
    else if (::link(temporary.c_str(), path.c_str()) != 0) result = errno;
    ::unlink(temporary.c_str());
    return result;
}

int keep_slot(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < max_slots; ++i) {
        if (slots[i].used) continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        slots[i].used = 1;
        return i;
    }
    return -1;
}

void release_slot(int i) noexcept {
    if (i < 0 || i >= max_slots || !slots[i].used) return;
    slots[i].used = 0;
    if (pid_in_file(slots[i].path) == ::getpid()) ::unlink(slots[i].path);
}

} // namespace

std::vector<std::string> lock_directories(const std::map<std::string, std::string>& environment) {
    if (auto own = environment.find("QUOREL_LOCK_DIR"); own != environment.end()) {
        if (own->second.empty()) return {};
        return {own->second};
    }
    std::vector<std::string> dirs;
    std::vector<std::pair<dev_t, ino_t>> seen;
    for (const char* dir : {"/run/lock", "/var/lock"}) {
        struct stat st {};
        if (::stat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        bool known = false;
        for (const auto& [dev, ino] : seen) known = known || (dev == st.st_dev && ino == st.st_ino);
        if (known) continue;
        seen.emplace_back(st.st_dev, st.st_ino);
        dirs.emplace_back(dir);
    }
    return dirs;
}

std::string lock_file_name(const std::string& device) {
    std::string real = device;
    if (char* resolved = ::realpath(device.c_str(), nullptr)) {
        real = resolved;
        std::free(resolved);
    }
    return "LCK.." + real.substr(real.rfind('/') + 1);
}

bool LineLock::file_in_use(const std::string& device, const std::vector<std::string>& dirs, LockOwner& owner) {
    const std::string name = lock_file_name(device);
    for (const std::string& dir : dirs)
        if (look_at(dir + "/" + name, owner) == FileState::in_use) return true;
    return false;
}

LineLock::Outcome LineLock::take(const std::string& device, int fd, const std::vector<std::string>& dirs,
                                 LockOwner& owner) {
    bool lent = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        const int holder = flock_holder(fd);
        if (holder > 0 && is_self_or_ancestor(holder)) {
            lent = true;
        } else {
            owner = {holder, holder > 0 ? process_name(holder) : std::string()};
            return Outcome::in_use;
        }
    }
    const std::string name = lock_file_name(device);
    for (const std::string& dir : dirs) {
        switch (look_at(dir + "/" + name, owner)) {
        case FileState::in_use: return Outcome::in_use;
        case FileState::lent: return Outcome::lent_by_caller;
        case FileState::none: break;
        }
    }
    for (const std::string& dir : dirs) {
        const std::string path = dir + "/" + name;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int error = make_lock_file(dir, path);
            if (error == 0) {
                file_ = path;
                slot_ = keep_slot(path);
                return Outcome::held;
            }
            if (error != EEXIST) break; // this directory takes no lock files: try the next
            // Another program made one in the meantime.
            switch (look_at(path, owner)) {
            case FileState::in_use: return Outcome::in_use;
            case FileState::lent: return Outcome::lent_by_caller;
            case FileState::none: break;
            }
        }
    }
    return lent ? Outcome::lent_by_caller : Outcome::held;
}

void LineLock::release() {
    if (slot_ >= 0) {
        release_slot(slot_);
    } else if (!file_.empty() && pid_in_file(file_.c_str()) == ::getpid()) {
        ::unlink(file_.c_str());
    }
    slot_ = -1;
    file_.clear();
}

void release_line_locks_now() noexcept {
    for (int i = 0; i < max_slots; ++i) release_slot(i);
}

} // namespace quorel::host
