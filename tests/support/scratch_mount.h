// SPDX-License-Identifier: MIT
// A small tmpfs (or a file system of another `type`) mounted over a directory for as long as
// the object lives: another device inside a drive. Only root may mount; `reason` says why
// nothing was mounted otherwise.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace quorel::test {

struct ScratchMount {
    explicit ScratchMount(const std::filesystem::path& where, const char* options = "size=256k",
                          const char* type = "tmpfs")
        : at(where) {
        if (::geteuid() != 0) {
            reason = "mounting a second file system needs root";
            return;
        }
        if (::mount(type, at.c_str(), type, MS_NOSUID | MS_NODEV, options) != 0) {
            reason = std::string("cannot mount a ") + type + " here: " + std::strerror(errno);
            return;
        }
        mounted = true;
    }
    // Detached, so that the scratch directory can be removed even while something still
    // holds the mount open.
    ~ScratchMount() {
        if (mounted) ::umount2(at.c_str(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    std::filesystem::path at;
    bool mounted = false;
    std::string reason;
};

} // namespace quorel::test
