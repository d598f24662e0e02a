// SPDX-License-Identifier: MIT
#include "host/drives/drive_view_walk.h"

#include "host/drives/drive_view_listing.h"
#include "host/drives/dos_attributes.h"
#include "host/drives/helper_threads.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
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

// A smaller descriptor allowance than this is not shared out: the walk stays on one thread.
constexpr int least_budget_for_helpers = 64;
// How long the thread that draws waits for a subtree before it looks at the screen again.
constexpr auto screen_look = std::chrono::milliseconds(20);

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

// What every thread of one walk shares: the drive, the tree (one writer at a time), and the
// subtrees a busy thread hands on to one that waits.
struct WalkShared {
    WalkShared(const DriveView& d, int drive_number, bool stored, DirectoryWalk& w, const std::function<void()>& b)
        : drives(d), drive(drive_number), device(d.root_device(drive_number)), stored_bits(stored),
          filesystem(filesystem_type(d.root(drive_number))), exact_links(directory_links_exact(filesystem)), walk(w),
          between(b), budget(descriptor_budget()) {}
    ~WalkShared() {
        for (Checked& c : handed_on)
            if (c.fd >= 0) ::close(c.fd);
    }
    WalkShared(const WalkShared&) = delete;
    WalkShared& operator=(const WalkShared&) = delete;

    const DriveView& drives;
    const int drive;
    const dev_t device;
    const bool stored_bits;
    const long filesystem;
    const bool exact_links;
    DirectoryWalk& walk;
    const std::function<void()>& between;
    const Budget budget;
    std::atomic<int> open{0}; // descriptors the walk holds, in every thread

    std::mutex tree; // `walk.found` and `between` run one at a time
    std::atomic<std::size_t> found{0}; // directories handed to the walk, counted under `tree`

    std::mutex work; // guards the members below
    std::condition_variable work_changed;
    std::vector<Checked> handed_on; // taken last first
    int threads = 1;                // walking, or waiting for a subtree
    int waiting = 0;
    std::exception_ptr failure; // what ended a helper, given on to the caller
    // Read without the lock on the way: a thread waits with nothing handed on, or the walk ends.
    std::atomic<bool> wanted{false};
    std::atomic<bool> stopped{false};

    // Under `work`.
    void note_wanted() { wanted.store(waiting > static_cast<int>(handed_on.size()), std::memory_order_relaxed); }
    void stop() {
        {
            std::lock_guard<std::mutex> hold(work);
            stopped = true;
        }
        work_changed.notify_all();
    }
};

class Walker {
public:
    // `leads`: the caller's own thread, the one that draws (`between`).
    Walker(WalkShared& shared, bool leads) : shared_(shared), leads_(leads) {
        how_.one_short_read_ends = directory_reads_fill_buffer(shared.filesystem);
    }
    ~Walker() {
        for (Frame& f : frames_) close_frame(f);
    }
    Walker(const Walker&) = delete;
    Walker& operator=(const Walker&) = delete;

    // The lead's part: the root, then the subtrees handed on, until every thread waits.
    // `add_helper` is asked for one more helper as the walk grows, from `helpers.before`
    // directories found on; false when no more will come.
    void lead(const WalkHelpers& helpers, const std::function<bool()>& add_helper) {
        add_helper_ = &add_helper;
        next_helper_at_ = helpers.before;
        per_helper_ = std::max<std::size_t>(helpers.per_helper, 1);
        tick(); // the screen as it stands when the walk starts
        frames_.emplace_back();
        Frame& root = frames_.back();
        root.fd = ::open(shared_.drives.root(shared_.drive).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (root.fd >= 0) {
            opened();
            read_listing(root.fd, root.listing);
        }
        if (!enter(root, nullptr, true) || !walk_frames()) return shared_.stop();
        help();
    }

    // Walks each subtree handed on until every thread waits or the walk is stopped.
    void help() {
        for (std::optional<Checked> subtree; (subtree = take());) {
            frames_.emplace_back();
            Frame& top = frames_.back();
            top.fd = subtree->fd;
            top.listing = std::move(subtree->listing);
            if (top.fd < 0) top.listing = Listing{};
            if (!enter(top, subtree->tag, true) || !walk_frames()) return shared_.stop();
        }
    }

private:
    void opened() { shared_.open.fetch_add(1, std::memory_order_relaxed); }
    int open_count() const { return shared_.open.load(std::memory_order_relaxed); }
    void close_fd(int& fd) {
        if (fd < 0) return;
        ::close(fd);
        fd = -1;
        shared_.open.fetch_sub(1, std::memory_order_relaxed);
    }
    void close_frame(Frame& f) {
        close_fd(f.fd);
        for (Checked& c : f.children) close_fd(c.fd);
    }

    // The drawing thread looks at the screen and the keys; the tree is not being changed.
    void tick() {
        if (!leads_ || !shared_.between) return;
        std::lock_guard<std::mutex> hold(shared_.tree);
        shared_.between();
    }

    // Depth first through the frames standing, down to the first one. False when the walk
    // was stopped here; true when it ended or another thread stopped it.
    bool walk_frames() {
        while (!frames_.empty()) {
            if (shared_.stopped.load(std::memory_order_relaxed)) return true;
            if (shared_.wanted.load(std::memory_order_relaxed)) hand_on();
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
            frame.fd = child.fd >= 0 ? child.fd : open_again(frames_.size() - 1, child);
            child.fd = -1;
            if (frame.fd < 0) frame.listing = Listing{}; // gone meanwhile: no subdirectories
            void* const tag = child.tag;
            frames_.push_back(std::move(frame));
            if (!enter(frames_.back(), tag, false)) return false;
            if (add_helper_ && shared_.found.load(std::memory_order_relaxed) >= next_helper_at_) {
                next_helper_at_ += per_helper_;
                if (!(*add_helper_)()) add_helper_ = nullptr;
            }
        }
        return true;
    }

    // The last subtree still to walk beneath the highest directory that has one, likely the
    // largest left, goes to a thread that waits. It goes open, as no path leads to it there.
    void hand_on() {
        for (std::size_t at = 0; at < frames_.size(); ++at) {
            Frame& f = frames_[at];
            if (f.next == f.children.size()) continue;
            Checked c = std::move(f.children.back());
            f.children.pop_back();
            if (c.fd < 0) c.fd = open_again(at, c);
            if (c.fd < 0) c.listing = Listing{};
            {
                std::lock_guard<std::mutex> hold(shared_.work);
                try {
                    shared_.handed_on.push_back(std::move(c));
                } catch (...) {
                    close_fd(c.fd);
                    throw;
                }
                shared_.note_wanted();
            }
            shared_.work_changed.notify_one();
            return;
        }
    }

    // The next subtree handed on; nothing when every thread waits (the walk is done) or the
    // walk was stopped. The drawing thread keeps looking at the screen while it waits.
    std::optional<Checked> take() {
        std::unique_lock<std::mutex> hold(shared_.work);
        ++shared_.waiting;
        for (;;) {
            if (shared_.stopped) return std::nullopt;
            if (!shared_.handed_on.empty()) {
                Checked c = std::move(shared_.handed_on.back());
                shared_.handed_on.pop_back();
                --shared_.waiting;
                shared_.note_wanted();
                return c;
            }
            if (shared_.waiting == shared_.threads) { // this thread stays counted as waiting: done
                shared_.wanted.store(false, std::memory_order_relaxed);
                shared_.work_changed.notify_all();
                return std::nullopt;
            }
            shared_.note_wanted();
            if (!leads_) {
                shared_.work_changed.wait(hold);
                continue;
            }
            shared_.work_changed.wait_for(hold, screen_look);
            hold.unlock();
            tick();
            hold.lock();
        }
    }

    // Opens `name` beneath `parent`, a directory whose device is known already: that the name
    // still leads to the directory `inode` is seen from the "." entry once it is read
    // (`check_self`). The descriptor, with `c` and `listed` set, when it belongs to the tree;
    // -1 with errno 0 when it is hidden or system; -1 with errno set when it cannot be opened.
    int open_on_device(int parent, const char* name, ino_t inode, Checked& c, bool& listed, bool& check_self) {
        int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return -1;
        opened();
        if (shared_.stored_bits && hidden_or_system(read_stored_bits_of(fd))) {
            close_fd(fd);
            errno = 0;
            return -1;
        }
        c.inode = inode;
        listed = true;
        check_self = true;
        return fd;
    }

    // Opens the subdirectory `name` of the directory at `parent` when it
    // belongs to the tree: a directory (not a link) on the drive's device, neither hidden nor
    // system. -1 when it does not; -1 with `listed` set when it belongs but cannot be read, or
    // holds no subdirectory as its link count shows (then it is looked at beneath its parent
    // alone). `c.inode` is what the directory's "." entry must give once read, when
    // `check_self` is set.
    int open_checked(int parent, const char* name, Checked& c, bool& listed, bool& check_self) {
        listed = false;
        check_self = false;
        struct stat st;
        // The links are looked at first: a directory without subdirectories, most of a real
        // tree, then costs no open and no read of the files it holds.
        if (shared_.exact_links) {
            // Another mount shows its own device here, as the name leads into it.
            if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
                st.st_dev != shared_.device)
                return -1;
            if (st.st_nlink == 2) {
                std::optional<std::uint8_t> bits{0};
                if (shared_.stored_bits) bits = read_stored_bits_at(parent, name, false);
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
            opened();
            if (::fstat(fd, &st) != 0 || st.st_dev != shared_.device ||
                (shared_.stored_bits && hidden_or_system(read_stored_bits_of(fd)))) {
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
            if (stat_ok && shared_.stored_bits) bits = read_stored_bits("/proc/self/fd/" + std::to_string(path_fd), true);
            ::close(path_fd);
            if (!stat_ok || st.st_dev != shared_.device || hidden_or_system(bits)) return -1;
        }
        c.inode = st.st_ino;
        listed = true;
        return fd;
    }

    // Whether the directory open at `fd`, which is not the one its name was looked at as, is on
    // the drive's device all the same (it was renamed in meanwhile); `c` then takes its place.
    bool same_device_after_all(int fd, Checked& c) {
        struct stat st;
        if (::fstat(fd, &st) != 0 || st.st_dev != shared_.device) return false;
        c.inode = st.st_ino;
        return true;
    }

    static bool hidden_or_system(std::uint8_t bits) { return bits & (dos_attr::hidden | dos_attr::system); }

    // Checks and reads every subdirectory of `frame`, hands their names to the walk, and
    // keeps open what will be needed to enter them. `keep_open`: the frame is the first of
    // this thread's (the root, or a subtree handed on), which stays open while it stands.
    bool enter(Frame& frame, void* tag, bool keep_open) {
        names_.clear();
        const Listing& listing = frame.listing;
        for (std::uint32_t k = 0; k < listing.size(); ++k) {
            const Subdirectory& sub = listing[k];
            Checked c;
            c.from = k;
            bool listed = false, check_self = false;
            int fd = open_checked(frame.fd, listing.host(sub), c, listed, check_self);
            if (!listed) continue;
            bool leaf = fd < 0;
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
                leaf = c.listing.empty();
                if (leaf || open_count() > shared_.budget.kept_open) close_fd(fd);
            }
            if (k % 64 == 63) tick(); // a wide directory is long work too
            c.shown = static_cast<std::uint32_t>(names_.size());
            names_.emplace_back(sub.dos);
            if (leaf) continue;
            c.fd = fd;
            frame.children.push_back(std::move(c));
        }
        {
            std::lock_guard<std::mutex> hold(shared_.tree);
            // Nothing is handed on once one thread was told to stop, or failed.
            if (shared_.stopped.load(std::memory_order_relaxed)) return false;
            bool go_on = false;
            try {
                go_on = shared_.walk.found(tag, names_, tags_);
            } catch (...) {
                shared_.stopped.store(true, std::memory_order_relaxed);
                throw;
            }
            if (!go_on) {
                shared_.stopped.store(true, std::memory_order_relaxed);
                return false;
            }
            shared_.found.fetch_add(names_.size(), std::memory_order_relaxed);
        }
        for (Checked& c : frame.children)
            if (c.shown < tags_.size()) c.tag = tags_[c.shown];
        if (names_.capacity() > small_directory) { // a wide directory's room is not kept for the rest of the walk
            names_ = {};
            tags_ = {};
        }
        tick();
        const bool reopens =
            std::any_of(frame.children.begin(), frame.children.end(), [](const Checked& c) { return c.fd < 0; });
        if (!keep_open && (!reopens || open_count() > shared_.budget.most_open)) close_fd(frame.fd);
        return true;
    }

    // A child of the frame at `at` opened again: beneath its parent, or by a path beneath the
    // nearest directory of the walk still open (never through a link or into another mount).
    // This thread's first frame stays open, so there is always one.
    int open_again(std::size_t at, const Checked& child) {
        std::string path = frames_[at].listing.host(frames_[at].listing[child.from]);
        std::size_t base = at;
        while (frames_[base].fd < 0) {
            const Frame& parent = frames_[base - 1];
            const Checked& entered = parent.children[parent.next - 1];
            path = std::string(parent.listing.host(parent.listing[entered.from])) + "/" + path;
            --base;
        }
        int fd = open_directory_beneath(frames_[base].fd, path.c_str(), O_RDONLY);
        if (fd < 0) return -1;
        opened();
        struct stat st;
        if (::fstat(fd, &st) != 0 || st.st_dev != shared_.device || st.st_ino != child.inode) close_fd(fd);
        return fd;
    }

    WalkShared& shared_;
    const bool leads_;
    ListingRead how_;
    std::vector<Frame> frames_;
    std::vector<std::string_view> names_;
    std::vector<void*> tags_;
    int left_since_trim_ = 0;
    std::size_t next_helper_at_ = 0, per_helper_ = 1;
    const std::function<bool()>* add_helper_ = nullptr; // the lead's alone
};

// The helpers of one walk, joined however the walk ends.
class Crew {
public:
    explicit Crew(WalkShared& shared) : shared_(shared) {}
    ~Crew() {
        shared_.stop();
        join();
    }
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;

    // One more helper, up to `most` threads in all, when the walk has the descriptors to share.
    // False when no more will come.
    bool add(unsigned most) {
        if (shared_.budget.kept_open < least_budget_for_helpers || helpers_.size() + 1 >= most) return false;
        {
            std::lock_guard<std::mutex> hold(shared_.work);
            ++shared_.threads;
        }
        try {
            SignalsBlocked blocked;
            helpers_.emplace_back(&Crew::help, &shared_);
        } catch (const std::system_error&) {
            {
                std::lock_guard<std::mutex> hold(shared_.work);
                --shared_.threads;
            }
            shared_.work_changed.notify_all(); // the others may all be waiting now
            return false;
        }
        return helpers_.size() + 1 < most;
    }
    void join() {
        for (std::thread& t : helpers_) t.join();
        helpers_.clear();
    }

private:
    static void help(WalkShared* shared) {
        try {
            Walker(*shared, false).help();
        } catch (...) {
            {
                std::lock_guard<std::mutex> hold(shared->work);
                if (!shared->failure) shared->failure = std::current_exception();
            }
            shared->stop();
        }
    }

    WalkShared& shared_;
    std::vector<std::thread> helpers_;
};

std::mutex helpers_setting;
std::optional<WalkHelpers> helpers_set;

} // namespace

WalkHelpers walk_helpers() {
    std::lock_guard<std::mutex> hold(helpers_setting);
    if (helpers_set) return *helpers_set;
    static const unsigned cores = usable_cores();
    WalkHelpers helpers;
    helpers.most_threads = std::min(helpers.most_threads, cores);
    return helpers;
}

void set_walk_helpers(const std::optional<WalkHelpers>& helpers) {
    std::lock_guard<std::mutex> hold(helpers_setting);
    helpers_set = helpers;
}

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
    const WalkHelpers helpers = walk_helpers();
    WalkShared shared(drives, drive, stored_bits, walk, between);
    {
        Crew crew(shared);
        const std::function<bool()> add_helper = [&crew, &helpers] { return crew.add(helpers.most_threads); };
        Walker(shared, true).lead(helpers, add_helper);
        crew.join();
    }
    if (shared.failure) std::rethrow_exception(shared.failure);
    return dos_error::none;
}

} // namespace quorel
