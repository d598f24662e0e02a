// SPDX-License-Identifier: MIT
// quorel-receive-commit [--replace] SCRATCH NAME DIR: moves the received file NAME from the
// driver's private scratch directory SCRATCH into the download directory DIR, under NAME made
// safe (contract/reserved_names.h), and prints the name it got.
//
// The file is moved in one rename on the same file system, so DIR never holds a part of it.
// It must be a regular file (a link or anything else is refused); it loses every executable,
// set-id and sticky bit first. An existing name is never replaced, except with --replace when
// it is a regular file; any other existing name gives the file the next free NAME.N. Exit
// status 0 when moved, 1 when refused or failed (the reason on standard error).
#include "contract/reserved_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int refuse(const std::string& why) {
    std::fprintf(stderr, "quorel-receive-commit: %s\n", why.c_str());
    return 1;
}

// Renames without ever replacing: renameat2's no-replace where the file system has it, else
// a hard link (which fails on an existing name) and the removal of the old name.
int rename_new(int from_dir, const char* from, int to_dir, const char* to) {
    if (::renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    if (::linkat(from_dir, from, to_dir, to, 0) != 0)
        return -1;
    ::unlinkat(from_dir, from, 0);
    return 0;
}

bool is_regular_file(int dir, const std::string& name) {
    struct stat st;
    return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

} // namespace

int main(int argc, char** argv) {
    using namespace quorel;
    bool replace = argc > 1 && std::strcmp(argv[1], "--replace") == 0;
    int first = replace ? 2 : 1;
    if (argc - first != 3)
        return refuse("usage: quorel-receive-commit [--replace] SCRATCH NAME DIR");
    const char* scratch_path = argv[first];
    const char* name = argv[first + 1];
    const char* dir_path = argv[first + 2];
    const std::string wanted = safe_received_name(name);

    int scratch = ::open(scratch_path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int dir = ::open(dir_path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (scratch < 0 || dir < 0)
        return refuse("cannot open the directories");
    int file = ::openat(scratch, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (file < 0 || ::fstat(file, &st) != 0 || !S_ISREG(st.st_mode))
        return refuse("not a regular file");
    if (::fchmod(file, st.st_mode & 0666) != 0)
        return refuse(std::string("cannot change the file's mode: ") + std::strerror(errno));
    ::close(file);

    if (replace && is_regular_file(dir, wanted)) {
        if (::renameat(scratch, name, dir, wanted.c_str()) == 0) {
            std::printf("%s\n", wanted.c_str());
            return 0;
        }
        return refuse(std::string("cannot replace the file: ") + std::strerror(errno));
    }
    for (int n = 0; n < 1000; ++n) {
        std::string candidate = n == 0 ? wanted : numbered_name(wanted, n);
        if (rename_new(scratch, name, dir, candidate.c_str()) == 0) {
            std::printf("%s\n", candidate.c_str());
            return 0;
        }
        if (errno != EEXIST)
            return refuse(std::string("cannot move the file in: ") + std::strerror(errno));
    }
    return refuse("no free name");
}
