// SPDX-License-Identifier: MIT
#include "host/drives/drive_view_walk.h"

#include "host/drives/drive_view_listing.h"
#include "host/drives/dos_attributes.h"
#include "host/drives/mount_points.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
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

// The type of the file system the drive's root lies on (0 when unknown). On one whose
// directory link count is exact, a directory linked twice (its name and its ".") has no
// subdirectory and need not be read; elsewhere (btrfs counts one link, network and fuse ones
// may count anything) every directory is read.
long filesystem_type(const std::string& root) {
    struct statfs fs{};
    return ::statfs(root.c_str(), &fs) == 0 ? static_cast<long>(fs.f_type) : 0;
}

// Directories left between two hand-backs of the freed heap: a few milliseconds in all for a
// hundred thousand directories.
constexpr int directories_between_trims = 32;

// Past this many subdirectories, the room their names took is given back once they are handed on.
constexpr std::size_t small_directory = 64;

// A subdirectory of the tree that has subdirectories of its own, read, not entered yet. A
// wide directory holds one for each of those while the walk is beneath it; its other
// subdirectories cost nothing once their names are handed on.
struct Checked {
    std::uint64_t inode = 0;   // on the drive's device
    void* tag = nullptr;
    Listing listing;           // its subdirectories
    std::uint32_t from = 0;    // its place in the parent's listing
    std::uint32_t shown = 0;   // its place among the names handed to the walk
    int fd = -1;               // still open, or -1: opened again when entered
};

struct Frame {
    int fd = -1;
    Listing listing;
    std::vector<Checked> children; // only those that have subdirectories
    std::size_t next = 0;
};

class Walker {
public:
    Walker(const DriveView& drives, int drive, bool stored_bits, DirectoryWalk& walk,
           const std::function<void()>& between)
        : drives_(drives), drive_(drive), device_(drives.root_device(drive)), stored_bits_(stored_bits),
          filesystem_(filesystem_type(drives.root(drive))), exact_links_(directory_links_exact(filesystem_)),
          walk_(walk), between_(between), budget_(descriptor_budget()) {
        how_.one_short_read_ends = directory_reads_fill_buffer(filesystem_);
        if (exact_links_) mount_points_ = mount_point_inodes(drives.root(drive), device_);
    }
    ~Walker() {
        for (Frame& f : frames_) close_frame(f);
    }

    // Frames stand in `frames_` from the moment they hold a descriptor, so the walker closes
    // them however the walk ends (a stop, or want of memory in the browser).
    void run() {
        if (between_) between_(); // the screen as it stands when the walk starts
        frames_.emplace_back();
        Frame& root = frames_.back();
        root.fd = ::open(drives_.root(drive_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (root.fd >= 0) {
            ++open_;
            read_listing(root.fd, root.listing);
        }
        if (!enter(root, nullptr, true)) return;
        while (!frames_.empty()) {
            Frame& top = frames_.back();
            if (top.next == top.children.size()) {
                close_frame(top);
                frames_.pop_back();
                if (++left_since_trim_ == directories_between_trims) {
                    // What the directories left took goes back to the system, so the pages
                    // freed between nodes do not add up to the walk's peak.
                    ::malloc_trim(0);
                    left_since_trim_ = 0;
                }
                continue;
            }
            Checked& child = top.children[top.next++];
            Frame frame;
            frame.listing = std::move(child.listing);
            frame.fd = child.fd >= 0 ? child.fd : open_again(child);
            child.fd = -1;
            if (frame.fd < 0) frame.listing = Listing{}; // gone meanwhile: no subdirectories
            void* const tag = child.tag;
            frames_.push_back(std::move(frame));
            if (!enter(frames_.back(), tag, false)) return;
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

    // Opens `name` beneath `parent`, a directory whose device is known already: that the name
    // still leads to the directory `inode` is seen from the "." entry once it is read
    // (`check_self`). The descriptor, with `c` and `listed` set, when it belongs to the tree;
    // -1 with errno 0 when it is hidden or system; -1 with errno set when it cannot be opened.
    int open_on_device(int parent, const char* name, ino_t inode, Checked& c, bool& listed, bool& check_self) {
        int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return -1;
        ++open_;
        if (stored_bits_ && hidden_or_system(read_stored_bits_of(fd))) {
            close_fd(fd);
            errno = 0;
            return -1;
        }
        c.inode = inode;
        listed = true;
        check_self = true;
        return fd;
    }

    // Opens the subdirectory `sub` (host name `name`) of the directory at `parent` when it
    // belongs to the tree: a directory (not a link) on the drive's device, neither hidden nor
    // system. -1 when it does not; -1 with `listed` set when it belongs but cannot be read, or
    // holds no subdirectory as its link count shows (then it is looked at beneath its parent
    // alone). `c.inode` is what the directory's "." entry must give once read, when
    // `check_self` is set.
    int open_checked(int parent, const Subdirectory& sub, const char* name, Checked& c, bool& listed,
                     bool& check_self) {
        listed = false;
        check_self = false;
        struct stat st;
        // After a directory with subdirectories, its next sibling likely has some too: opened at
        // once, no look at its links first. The mounts known are looked at first all the same.
        if (exact_links_ && !last_was_leaf_ && !std::binary_search(mount_points_.begin(), mount_points_.end(), sub.inode)) {
            const int fd = open_on_device(parent, name, sub.inode, c, listed, check_self);
            if (fd >= 0 || errno != EACCES) return fd; // shown, hidden, gone, a link, or not a directory
        }
        if (exact_links_) {
            // Another mount shows its own device here, as the name leads into it.
            if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
                st.st_dev != device_)
                return -1;
            if (st.st_nlink == 2) {
                std::optional<std::uint8_t> bits{0};
                if (stored_bits_) bits = read_stored_bits_at(parent, name, false);
                if (bits) {
                    if (hidden_or_system(*bits)) return -1;
                    c.inode = st.st_ino;
                    listed = true;
                    return -1;
                }
            }
            const int fd = open_on_device(parent, name, st.st_ino, c, listed, check_self);
            if (fd >= 0 || errno == 0) return fd;
        }
        int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            ++open_;
            if (::fstat(fd, &st) != 0 || st.st_dev != device_ || (stored_bits_ && hidden_or_system(read_stored_bits_of(fd)))) {
                close_fd(fd);
                return -1;
            }
        } else {
            if (errno != EACCES) return -1;
            // Not readable, yet its parent lists it, as find does.
            const int path_fd = ::openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (path_fd < 0) return -1;
            std::uint8_t bits = 0;
            const bool stat_ok = ::fstat(path_fd, &st) == 0;
            if (stat_ok && stored_bits_) bits = read_stored_bits("/proc/self/fd/" + std::to_string(path_fd), true);
            ::close(path_fd);
            if (!stat_ok || st.st_dev != device_ || hidden_or_system(bits)) return -1;
        }
        c.inode = st.st_ino;
        listed = true;
        return fd;
    }

    // Whether the directory open at `fd`, which is not the one its name was looked at as, is on
    // the drive's device all the same (it was renamed in meanwhile); `c` then takes its place.
    bool same_device_after_all(int fd, Checked& c) {
        struct stat st;
        if (::fstat(fd, &st) != 0 || st.st_dev != device_) return false;
        c.inode = st.st_ino;
        return true;
    }

    static bool hidden_or_system(std::uint8_t bits) { return bits & (dos_attr::hidden | dos_attr::system); }

    // Checks and reads every subdirectory of `frame`, hands their names to the walk, and
    // keeps open what will be needed to enter them.
    bool enter(Frame& frame, void* tag, bool is_root) {
        names_.clear();
        const Listing& listing = frame.listing;
        for (std::uint32_t k = 0; k < listing.size(); ++k) {
            const Subdirectory& sub = listing[k];
            Checked c;
            c.from = k;
            bool listed = false, check_self = false;
            int fd = open_checked(frame.fd, sub, listing.host(sub), c, listed, check_self);
            if (!listed) continue;
            last_was_leaf_ = fd < 0;
            if (fd >= 0) {
                read_listing(fd, c.listing, how_);
                // The pages a wide directory's names took go back to the system, so the
                // walk's peak is the tree's own and little more.
                if (how_.was_wide) ::malloc_trim(0);
                // Not the directory the name was known as: a mount made meanwhile, or a rename.
                if (check_self && how_.self_inode != c.inode && !same_device_after_all(fd, c)) {
                    close_fd(fd);
                    continue;
                }
                last_was_leaf_ = c.listing.empty();
                if (last_was_leaf_ || open_ > budget_.kept_open) close_fd(fd);
            }
            if (between_ && k % 64 == 63) between_(); // a wide directory is long work too
            c.shown = static_cast<std::uint32_t>(names_.size());
            names_.emplace_back(sub.dos);
            if (last_was_leaf_) continue;
            c.fd = fd;
            frame.children.push_back(std::move(c));
        }
        if (!walk_.found(tag, names_, tags_)) return false;
        for (Checked& c : frame.children)
            if (c.shown < tags_.size()) c.tag = tags_[c.shown];
        if (names_.capacity() > small_directory) { // a wide directory's room is not kept for the rest of the walk
            names_ = {};
            tags_ = {};
        }
        if (between_) between_();
        const bool reopens =
            std::any_of(frame.children.begin(), frame.children.end(), [](const Checked& c) { return c.fd < 0; });
        if (!is_root && (!reopens || open_ > budget_.most_open)) close_fd(frame.fd);
        return true;
    }

    // The child of the top frame opened again: beneath its parent, or by a path beneath the
    // nearest directory of the walk still open (never through a link or into another mount).
    int open_again(const Checked& child) {
        std::string path = frames_.back().listing.host(frames_.back().listing[child.from]);
        std::size_t base = frames_.size() - 1;
        while (frames_[base].fd < 0) {
            const Frame& parent = frames_[base - 1];
            const Checked& entered = parent.children[parent.next - 1];
            path = std::string(parent.listing.host(parent.listing[entered.from])) + "/" + path;
            --base;
        }
        int fd = open_directory_beneath(frames_[base].fd, path.c_str(), O_RDONLY);
        if (fd < 0) return -1;
        ++open_;
        struct stat st;
        if (::fstat(fd, &st) != 0 || st.st_dev != device_ || st.st_ino != child.inode) close_fd(fd);
        return fd;
    }

    const DriveView& drives_;
    const int drive_;
    const dev_t device_;
    const bool stored_bits_;
    const long filesystem_;
    const bool exact_links_;
    ListingRead how_;
    std::vector<std::uint64_t> mount_points_;
    bool last_was_leaf_ = false;
    DirectoryWalk& walk_;
    const std::function<void()>& between_;
    std::vector<Frame> frames_;
    std::vector<std::string_view> names_;
    std::vector<void*> tags_;
    const Budget budget_;
    int open_ = 0;
    int left_since_trim_ = 0;
};

} // namespace

bool directory_links_exact(long filesystem_type) {
    constexpr long ext_magic = 0xEF53, tmpfs_magic = 0x01021994, xfs_magic = 0x58465342;
    return filesystem_type == ext_magic || filesystem_type == tmpfs_magic || filesystem_type == xfs_magic;
}

bool directory_reads_fill_buffer(long filesystem_type) {
    constexpr long ext_magic = 0xEF53, tmpfs_magic = 0x01021994;
    return filesystem_type == ext_magic || filesystem_type == tmpfs_magic;
}

int walk_drive_directories(const DriveView& drives, int drive, bool stored_bits, DirectoryWalk& walk,
                           const std::function<void()>& between) {
    if (!drives.drive_exists(drive)) return dos_error::invalid_drive;
    Walker(drives, drive, stored_bits, walk, between).run();
    return dos_error::none;
}

} // namespace quorel
