#include "host/drives/drive_view_walk.h"

#include "host/drives/dos_attributes.h"
#include "host/drives/dos_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace quorel {
namespace {

// Subdirectories read but not entered yet stay open up to a quarter of the descriptors the
// process may have (256 at most), so entering them costs no second open. A directory whose
// children must be opened again stays open while fewer than half are (768 at most); beyond,
// they are opened by a path beneath the nearest directory still open.
struct Budget {
    int kept_open = 256;
    int most_open = 768;
};

Budget descriptor_budget() {
    Budget b;
    struct rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const auto quarter = static_cast<int>(std::min<rlim_t>(limit.rlim_cur / 4, 256));
        b.kept_open = std::max(quarter, 1);
        b.most_open = std::max(static_cast<int>(std::min<rlim_t>(limit.rlim_cur / 2, 768)), 2);
    }
    return b;
}

struct Subdirectory {
    std::uint32_t host_at = 0;
    std::uint32_t host_length = 0;
    char dos[13]{};
};

// The subdirectories of one directory in find's order (host-name byte order), their host
// names packed in one string.
struct Listing {
    std::string text;
    std::vector<Subdirectory> subdirectories;
    std::string host(const Subdirectory& s) const { return text.substr(s.host_at, s.host_length); }
};

// A subdirectory that belongs to the tree, read, not entered yet.
struct Checked {
    std::uint32_t from = 0; // its place in the parent's listing
    int fd = -1;            // still open, or -1: opened again when entered
    dev_t device = 0;
    ino_t inode = 0;
    void* tag = nullptr;
    Listing listing;
};

struct Frame {
    int fd = -1;
    Listing listing;
    std::vector<Checked> children;
    std::size_t next = 0;
};

// What one directory's entries say, before DOS names are given. The names of every entry are
// kept only when the directory has subdirectories (their aliases are counted over all names),
// and then where the directory's entries already lie when one read gave them all.
struct RawNames {
    std::string directory_text;                // the subdirectories' names, one after another
    std::vector<std::pair<std::uint32_t, std::uint32_t>> directories;
    std::vector<std::string_view> all;         // every name but "." and ".."
    std::string all_text;                      // where `all` points when the entries took more reads
    std::string_view directory(std::size_t k) const {
        return {directory_text.data() + directories[k].first, directories[k].second};
    }
};

bool is_dot_or_dot_dot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

constexpr std::size_t entries_buffer_size = 64 * 1024;

char* entries_buffer() {
    thread_local std::unique_ptr<char[]> buffer(new char[entries_buffer_size]);
    return buffer.get();
}

// Calls `each(entry)` for the entries of the directory open at `fd` from its current place;
// false when it cannot be read. `reads` counts the reads that returned entries.
template <typename Each> bool for_each_entry(int fd, int& reads, ssize_t& last_got, Each each) {
    char* buffer = entries_buffer();
    reads = 0;
    for (;;) {
        const ssize_t got = ::getdents64(fd, buffer, entries_buffer_size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        ++reads;
        last_got = got;
        for (ssize_t at = 0; at < got;) {
            const auto* d = reinterpret_cast<const dirent64*>(buffer + at);
            at += d->d_reclen;
            if (!is_dot_or_dot_dot(d->d_name)) each(*d);
        }
    }
}

bool read_raw_names(int fd, RawNames& raw) {
    raw.directory_text.clear();
    raw.directories.clear();
    raw.all.clear();
    int reads = 0;
    ssize_t last_got = 0;
    const bool read = for_each_entry(fd, reads, last_got, [&](const dirent64& d) {
        const char* name = d.d_name;
        // A leading dot hides a directory; a link to one is not part of the drive.
        if (name[0] == '.') return;
        bool directory = d.d_type == DT_DIR;
        if (d.d_type == DT_UNKNOWN) {
            struct stat st;
            directory = ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        if (!directory) return;
        const std::size_t length = std::strlen(name);
        raw.directories.emplace_back(static_cast<std::uint32_t>(raw.directory_text.size()),
                                     static_cast<std::uint32_t>(length));
        raw.directory_text.append(name, length);
    });
    if (!read) return false;
    if (raw.directories.empty()) return true;
    if (reads == 1) { // the entries still lie in the buffer
        const char* buffer = entries_buffer();
        for (ssize_t at = 0; at < last_got;) {
            const auto* d = reinterpret_cast<const dirent64*>(buffer + at);
            at += d->d_reclen;
            if (!is_dot_or_dot_dot(d->d_name)) raw.all.emplace_back(d->d_name);
        }
        return true;
    }
    // Read once more from the start, keeping every name this time.
    if (::lseek(fd, 0, SEEK_SET) != 0) return false;
    raw.all_text.clear();
    std::vector<std::pair<std::size_t, std::size_t>> places;
    if (!for_each_entry(fd, reads, last_got, [&](const dirent64& d) {
            const std::size_t length = std::strlen(d.d_name);
            places.emplace_back(raw.all_text.size(), length);
            raw.all_text.append(d.d_name, length);
        }))
        return false;
    for (const auto& [at, length] : places) raw.all.emplace_back(raw.all_text.data() + at, length);
    return true;
}

// Whether each subdirectory keeps its own name upper-cased: a valid 8.3 name that no other
// name of the directory equals but for case.
bool plain_names_only(const RawNames& raw) {
    std::vector<std::string> shown;
    shown.reserve(raw.directories.size());
    for (std::size_t k = 0; k < raw.directories.size(); ++k) {
        if (!is_dos_name(raw.directory(k))) return false;
        shown.push_back(dos_upper(raw.directory(k)));
    }
    std::sort(shown.begin(), shown.end());
    if (std::adjacent_find(shown.begin(), shown.end()) != shown.end()) return false;
    std::vector<int> seen(shown.size(), 0);
    char upper[13];
    for (const std::string_view name : raw.all) {
        if (name.size() > 12) continue;
        for (std::size_t k = 0; k < name.size(); ++k)
            upper[k] = (name[k] >= 'a' && name[k] <= 'z') ? static_cast<char>(name[k] - 'a' + 'A') : name[k];
        const std::string_view key(upper, name.size());
        const auto it = std::lower_bound(shown.begin(), shown.end(), key);
        if (it == shown.end() || *it != key || !is_dos_name(name)) continue;
        if (++seen[static_cast<std::size_t>(it - shown.begin())] > 1) return false;
    }
    return true;
}

// The subdirectories of the directory open at `fd`, with the names DOS gives them.
bool read_listing(int fd, Listing& out) {
    thread_local RawNames raw;
    out = Listing{};
    if (!read_raw_names(fd, raw)) return false;
    if (raw.directories.empty()) return true;
    std::vector<std::uint32_t> order(raw.directories.size());
    for (std::uint32_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return raw.directory(a) < raw.directory(b); });
    std::vector<std::string> shown(raw.directories.size());
    if (plain_names_only(raw)) {
        for (std::size_t k = 0; k < shown.size(); ++k) shown[k] = dos_upper(raw.directory(k));
    } else {
        // Aliases are counted over every name of the directory in host-name order.
        std::sort(raw.all.begin(), raw.all.end());
        const std::vector<std::string> all_shown = dos_names_for(raw.all);
        for (std::size_t k = 0; k < shown.size(); ++k) {
            const auto at = std::lower_bound(raw.all.begin(), raw.all.end(), raw.directory(k));
            shown[k] = all_shown[static_cast<std::size_t>(at - raw.all.begin())];
        }
    }
    out.subdirectories.reserve(order.size());
    for (std::uint32_t k : order) {
        const std::string_view host = raw.directory(k);
        Subdirectory s;
        s.host_at = static_cast<std::uint32_t>(out.text.size());
        s.host_length = static_cast<std::uint32_t>(host.size());
        out.text.append(host);
        const std::size_t n = std::min(shown[k].size(), sizeof s.dos - 1);
        std::memcpy(s.dos, shown[k].data(), n);
        out.subdirectories.push_back(s);
    }
    return true;
}

class Walker {
public:
    Walker(const DriveView& drives, int drive, bool stored_bits, DirectoryWalk& walk,
           const std::function<void()>& between)
        : drives_(drives), drive_(drive), device_(drives.root_device(drive)), stored_bits_(stored_bits),
          walk_(walk), between_(between), budget_(descriptor_budget()) {}
    ~Walker() {
        for (Frame& f : frames_) close_frame(f);
    }

    void run() {
        if (between_) between_(); // the screen as it stands when the walk starts
        Frame root;
        root.fd = ::open(drives_.root(drive_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (root.fd >= 0) {
            ++open_;
            read_listing(root.fd, root.listing);
        }
        if (!enter(root, nullptr, true)) {
            close_frame(root);
            return;
        }
        frames_.push_back(std::move(root));
        while (!frames_.empty()) {
            Frame& top = frames_.back();
            if (top.next == top.children.size()) {
                close_frame(top);
                frames_.pop_back();
                continue;
            }
            Checked& child = top.children[top.next++];
            if (child.listing.subdirectories.empty()) continue;
            Frame frame;
            frame.listing = std::move(child.listing);
            frame.fd = child.fd >= 0 ? child.fd : open_again(child);
            child.fd = -1;
            if (frame.fd < 0) frame.listing = Listing{}; // gone meanwhile: no subdirectories
            void* tag = child.tag;
            if (!enter(frame, tag, false)) {
                close_frame(frame);
                return;
            }
            frames_.push_back(std::move(frame));
        }
    }

private:
    void close_fd(int& fd) {
        if (fd < 0) return;
        ::close(fd);
        fd = -1;
        --open_;
    }
    void close_frame(Frame& f) {
        close_fd(f.fd);
        for (Checked& c : f.children) close_fd(c.fd);
    }

    // Opens the subdirectory `name` of the directory at `parent` when it belongs to the tree:
    // a directory (not a link) on the drive's device, neither hidden nor system. -1 when it
    // does not; -1 with `listed` set when it belongs but cannot be read.
    int open_checked(int parent, const std::string& name, Checked& c, bool& listed) {
        listed = false;
        struct stat st;
        int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            ++open_;
            if (::fstat(fd, &st) != 0 || st.st_dev != device_ || (stored_bits_ && hidden_or_system(read_stored_bits_of(fd)))) {
                close_fd(fd);
                return -1;
            }
        } else {
            if (errno != EACCES) return -1;
            // Not readable, yet its parent lists it, as find does.
            const int path_fd = ::openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (path_fd < 0) return -1;
            std::uint8_t bits = 0;
            const bool stat_ok = ::fstat(path_fd, &st) == 0;
            if (stat_ok && stored_bits_) bits = read_stored_bits("/proc/self/fd/" + std::to_string(path_fd), true);
            ::close(path_fd);
            if (!stat_ok || st.st_dev != device_ || hidden_or_system(bits)) return -1;
        }
        c.device = st.st_dev;
        c.inode = st.st_ino;
        listed = true;
        return fd;
    }

    static bool hidden_or_system(std::uint8_t bits) { return bits & (dos_attr::hidden | dos_attr::system); }

    // Checks and reads every subdirectory of `frame`, hands their names to the walk, and
    // keeps open what will be needed to enter them.
    bool enter(Frame& frame, void* tag, bool is_root) {
        names_.clear();
        const auto& subdirectories = frame.listing.subdirectories;
        frame.children.reserve(subdirectories.size());
        for (std::uint32_t k = 0; k < subdirectories.size(); ++k) {
            Checked c;
            c.from = k;
            bool listed = false;
            int fd = open_checked(frame.fd, frame.listing.host(subdirectories[k]), c, listed);
            if (!listed) continue;
            if (fd >= 0) {
                read_listing(fd, c.listing);
                if (c.listing.subdirectories.empty() || open_ > budget_.kept_open) close_fd(fd);
            }
            c.fd = fd;
            if (between_ && k % 64 == 63) between_(); // a wide directory is long work too
            names_.emplace_back(subdirectories[k].dos);
            frame.children.push_back(std::move(c));
        }
        if (!walk_.found(tag, names_, tags_)) return false;
        for (std::size_t i = 0; i < frame.children.size() && i < tags_.size(); ++i) frame.children[i].tag = tags_[i];
        if (between_) between_();
        const bool reopens = std::any_of(frame.children.begin(), frame.children.end(), [](const Checked& c) {
            return c.fd < 0 && !c.listing.subdirectories.empty();
        });
        if (!is_root && (!reopens || open_ > budget_.most_open)) close_fd(frame.fd);
        return true;
    }

    // The child of the top frame opened again: beneath its parent, or by a path beneath the
    // nearest directory of the walk still open (never through a link or into another mount).
    int open_again(const Checked& child) {
        std::string path = frames_.back().listing.host(frames_.back().listing.subdirectories[child.from]);
        std::size_t base = frames_.size() - 1;
        while (frames_[base].fd < 0) {
            const Frame& parent = frames_[base - 1];
            const Checked& entered = parent.children[parent.next - 1];
            path = parent.listing.host(parent.listing.subdirectories[entered.from]) + "/" + path;
            --base;
        }
        open_how how{};
        how.flags = static_cast<std::uint64_t>(O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV | RESOLVE_NO_MAGICLINKS;
        const long opened = ::syscall(SYS_openat2, frames_[base].fd, path.c_str(), &how, sizeof how);
        if (opened < 0) return -1;
        int fd = static_cast<int>(opened);
        ++open_;
        struct stat st;
        if (::fstat(fd, &st) != 0 || st.st_dev != child.device || st.st_ino != child.inode) close_fd(fd);
        return fd;
    }

    const DriveView& drives_;
    const int drive_;
    const dev_t device_;
    const bool stored_bits_;
    DirectoryWalk& walk_;
    const std::function<void()>& between_;
    std::vector<Frame> frames_;
    std::vector<std::string_view> names_;
    std::vector<void*> tags_;
    const Budget budget_;
    int open_ = 0;
};

} // namespace

int walk_drive_directories(const DriveView& drives, int drive, bool stored_bits, DirectoryWalk& walk,
                           const std::function<void()>& between) {
    if (!drives.drive_exists(drive)) return dos_error::invalid_drive;
    Walker(drives, drive, stored_bits, walk, between).run();
    return dos_error::none;
}

} // namespace quorel
