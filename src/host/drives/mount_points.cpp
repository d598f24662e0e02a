// SPDX-License-Identifier: MIT
#include "host/drives/mount_points.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace quorel {
namespace {

// A mountinfo path field: spaces, tabs, newlines and backslashes stand as octal escapes.
std::string unescaped(std::string_view field) {
    std::string out;
    for (std::size_t k = 0; k < field.size(); ++k) {
        // The first digit stops at 3 so that the value fits one byte: 3*64 + 7*8 + 7 = 255. "\040"
        // gives 0*64 + 4*8 + 0 = 32, a space. A backslash with fewer than three characters after
        // it is copied as it stands.
        if (field[k] == '\\' && k + 3 < field.size() && field[k + 1] >= '0' && field[k + 1] <= '3') {
            out += static_cast<char>((field[k + 1] - '0') * 64 + (field[k + 2] - '0') * 8 + (field[k + 3] - '0'));
            // Steps over the three digits; the loop's own step passes the backslash.
            k += 3;
        } else {
            out += field[k];
        }
    }
    return out;
}

std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        // A run of spaces yields no empty field. The views point into the caller's text, which
        // must outlive them.
        if (end > at) fields.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return fields;
}

// The inode number the entry `name` of the directory open at `fd` gives, or 0.
std::uint64_t entry_inode(int fd, const std::string& name) {
    // On success the stream owns `fd` and closedir closes it; on failure it is closed here. Either
    // way the caller must not use `fd` afterwards.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return 0;
    }
    std::uint64_t inode = 0;
    while (const dirent* d = ::readdir(dir)) {
        if (name == d->d_name) {
            // On a mount point readdir gives the number of the covered directory, while a stat of
            // the path would give that of the mounted root.
            inode = d->d_ino;
            break;
        }
    }
    ::closedir(dir);
    return inode;
}

} // namespace

std::vector<std::string> other_device_mounts(std::string_view mountinfo, const std::string& root, dev_t device) {
    std::string prefix = root;
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    // The closing slash makes the match end at a whole path part: root "/srv/c" takes in
    // "/srv/c/usb" but not "/srv/cd".
    if (prefix != "/") prefix += '/';
    std::vector<std::string> mounts;
    while (!mountinfo.empty()) {
        const std::size_t end = std::min(mountinfo.find('\n'), mountinfo.size());
        const std::vector<std::string_view> fields = fields_of(mountinfo.substr(0, end));
        // The last line may lack its newline; the bound then leaves the view empty and ends the
        // loop.
        mountinfo.remove_prefix(std::min(end + 1, mountinfo.size()));
        // id, parent id, major:minor, root within its file system, mount point, ...
        if (fields.size() < 5) continue;
        unsigned major_number = 0, minor_number = 0;
        const std::string_view numbers = fields[2];
        const auto colon = numbers.find(':');
        if (colon == std::string_view::npos ||
            std::from_chars(numbers.data(), numbers.data() + colon, major_number).ec != std::errc{} ||
            std::from_chars(numbers.data() + colon + 1, numbers.data() + numbers.size(), minor_number).ec != std::errc{})
            continue;
        // A bind mount from the same device is left out here, since its device number does not
        // differ.
        if (::makedev(major_number, minor_number) == device) continue;
        std::string point = unescaped(fields[4]);
        // The point must be longer than the prefix, so the root itself is never listed.
        if (point.size() > prefix.size() && point.compare(0, prefix.size(), prefix) == 0) mounts.push_back(std::move(point));
    }
    return mounts;
}

std::vector<std::uint64_t> mount_point_inodes(const std::string& root, dev_t device) {
    std::string text;
    if (const int info = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC); info >= 0) {
        char chunk[4096];
        // A file under /proc does not tell its size beforehand, so it is read until nothing more
        // comes.
        for (ssize_t got; (got = ::read(info, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(got));
        ::close(info);
    }
    std::vector<std::uint64_t> inodes;
    for (const std::string& point : other_device_mounts(text, root, device)) {
        const std::size_t slash = point.rfind('/');
        // For "/usb" the slash is at 0 and the part before it would be empty, so the parent is
        // spelled out.
        const std::string parent = slash == 0 ? "/" : point.substr(0, slash);
        const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        if (::fstat(fd, &st) != 0 || st.st_dev != device) { // beneath another mount: never reached
            ::close(fd);
            continue;
        }
        // entry_inode closes `fd`, so this path has no close of its own. A 0 means the entry was
        // not found and is not recorded.
        if (const std::uint64_t inode = entry_inode(fd, point.substr(slash + 1))) inodes.push_back(inode);
    }
    std::sort(inodes.begin(), inodes.end());
    return inodes;
}

} // namespace quorel
