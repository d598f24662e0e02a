// SPDX-License-Identifier: MIT
// The DOS services (interrupt 21h and the run-time library over it) the program uses: drives
// and current directories, files, find first / find next, attributes, free space, child
// programs, the environment and the command interpreter's copy and del.
//
// Paths are DOS paths in code page 437: an optional drive ("C:"), backslashes, 8.3 names or
// aliases, "." and "..", matched without regard to case. A relative path starts from the current
// directory of its drive. Failures come back as DOS error codes, never as exceptions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorel {

namespace dos_error {
inline constexpr int none = 0, invalid_function = 1, file_not_found = 2, path_not_found = 3, too_many_open_files = 4,
                     access_denied = 5, invalid_handle = 6, invalid_drive = 15, no_more_files = 18,
                     write_fault = 29, disk_full = 39, file_exists = 80;
} // namespace dos_error

namespace dos_attr {
inline constexpr std::uint8_t read_only = 0x01, hidden = 0x02, system = 0x04, volume = 0x08,
                              directory = 0x10, archive = 0x20;
} // namespace dos_attr

// The 43 bytes of DOS find data, plus the size that does not fit DOS's 32 bits.
struct FindRecord {
    std::uint8_t reserved[21]{}; // search state of the DOS service
    std::uint8_t attribute = 0;
    std::uint16_t time = 0; // hour << 11 | minute << 5 | seconds / 2, local time
    std::uint16_t date = 0; // (year - 1980) << 9 | month << 5 | day, local time; 1980-01-01 at least
    std::uint32_t size = 0; // DOS's field: saturated at 0xFFFFFFFF for files of 4 GiB and more
    char name[13]{};        // NUL-terminated DOS name or alias
    std::uint64_t full_size = 0; // the true size in bytes
};

struct DiskFree {
    std::uint32_t bytes_per_cluster = 0;
    std::uint64_t total_clusters = 0;
    std::uint64_t free_clusters = 0;
};

enum class OpenMode { read, write, read_write };
enum class SeekFrom { start, current, end };

// What became of a child program.
struct ExecResult {
    enum class Outcome {
        ran,            // started and waited for; `status` holds its exit status
        not_found,      // no such program in the current directory
        not_executable, // found, but not a program the system can run
        tail_too_long,  // command tail over 125 characters: not run
        failed          // could not be started for another reason (`message` says why)
    };
    Outcome outcome = Outcome::failed;
    int status = 0;             // exit status, or 128 + signal number when a signal ended it
    std::string program;        // the file that was (or would have been) run, host path
    std::string message;        // the reason in words when not run
    // What the driver wrote to its DSZLOG (one line a file), when it wrote one. The host sets
    // DSZLOG to a private temporary file for every driver run (or keeps the user's own).
    std::optional<std::string> transfer_log;
    // Why the log could not be had or read in full, in words; empty when it could.
    std::string log_problem;
    // The last line the driver left in its QUOREL_NOTE file (its reason for refusing or
    // failing), control characters shown as '?'; empty when it left none.
    std::string driver_note;
    bool ran() const { return outcome == Outcome::ran; }
};

// What a walk over a whole drive's directories hands back (Dos::walk_directories).
class DirectoryWalk {
public:
    virtual ~DirectoryWalk() = default;
    // The subdirectories of one directory that has some: `directory` is the tag given for it
    // (nullptr for the root), `names` their DOS names in the order find next gives them for "DIR\*.*" with
    // mask 10h. Fills `tags` with one tag per name, by which the walk names each of them when
    // it has read it, in any order. False stops the walk.
    virtual bool found(void* directory, const std::vector<std::string_view>& names, std::vector<void*>& tags) = 0;
};

class Dos {
public:
    virtual ~Dos() = default;

    // --- drives and directories ------------------------------------------------------------
    virtual int current_drive() = 0;            // 0 = A:, 2 = C:
    virtual void select_drive(int drive) = 0;   // 0-based; an unmapped drive changes nothing
    virtual bool drive_exists(int drive) = 0;   // 0-based
    // The current directory of a drive (0-based; -1 the current drive) in the form "\DIR\SUB",
    // "\" for the root.
    virtual std::string current_directory(int drive = -1) = 0;
    // The current drive and its directory, "C:\DIR\SUB" ("C:\" for the root), as getcwd gives it.
    virtual std::string getcwd() = 0;
    // Makes `path` the current directory of its drive; the current drive stays.
    virtual int change_directory(std::string_view path) = 0;

    // --- find first / find next -------------------------------------------------------------
    // `pattern` is a path whose last part may hold * and ?; `mask` as DOS takes it (normal
    // files always, plus hidden 02h, system 04h, directories 10h when asked for).
    virtual int find_first(std::string_view pattern, std::uint8_t mask, FindRecord& record) = 0;
    virtual int find_next(FindRecord& record) = 0;
    // Reads every directory of the current drive that repeated searches with mask 10h from
    // its root would find (hidden and system ones, links and other mounts left out, names and
    // aliases as find gives them), each once, at a cost that does not grow with its depth.
    // A directory that cannot be read has no subdirectories. invalid_function when this DOS
    // has no such service: the caller then searches directory by directory.
    virtual int walk_directories(DirectoryWalk& walk) {
        (void)walk;
        return dos_error::invalid_function;
    }

    // --- attributes and free space ----------------------------------------------------------
    virtual int get_attributes(std::string_view path, std::uint8_t& attribute) = 0;
    virtual int set_attributes(std::string_view path, std::uint8_t attribute) = 0;
    virtual int disk_free(int drive, DiskFree& free) = 0; // 0-based; -1 the current drive

    // --- files --------------------------------------------------------------------------------
    virtual int open(std::string_view path, OpenMode mode, int& handle) = 0;
    virtual int create(std::string_view path, int& handle) = 0; // creates or truncates
    // Creates a file that does not exist yet (function 5Bh): file_exists when any file or
    // directory answers to `path`.
    virtual int create_new(std::string_view path, int& handle) = 0;
    virtual int read(int handle, void* buffer, std::size_t count, std::size_t& done) = 0;
    virtual int write(int handle, const void* buffer, std::size_t count, std::size_t& done) = 0;
    virtual int seek(int handle, std::int64_t offset, SeekFrom from, std::int64_t& position) = 0;
    virtual int close(int handle) = 0;
    virtual int remove(std::string_view path) = 0;
    // Replaces `to` by `from` in one step (both on one drive).
    virtual int rename(std::string_view from, std::string_view to) = 0;

    // --- programs -----------------------------------------------------------------------------
    // Runs a driver by the run rule: `name` is looked for in the current directory only, as
    // NAME.com, NAME.exe, then NAME (a name with an extension as it stands), without regard
    // to case, and must be executable. `args` are elements 1 onward, passed exactly (no shell);
    // joined by blanks after one blank they may not exceed 125 characters. The terminal is
    // handed to the child and taken back afterwards. `picked` is the index in `args` of the
    // file the user picked to send (the {UF} element), handed to the driver as that file.
    virtual ExecResult exec(std::string_view name, const std::vector<std::string>& args,
                            std::optional<std::size_t> picked = std::nullopt) = 0;
    // Runs the command interpreter at `program` (a host path or a name found along PATH) with
    // `argv0` as its argument zero and no other argument, and waits for it.
    virtual ExecResult run_shell(std::string_view program, std::string_view argv0) = 0;
    // Carries out one command line of the built-in interpreter ("copy SRC DST", "del PATH")
    // over the drives, writing its messages to the console and asking there when it must.
    virtual void run_command(std::string_view command_line) = 0;

    virtual std::optional<std::string> getenv(std::string_view name) = 0;
};

} // namespace quorel
