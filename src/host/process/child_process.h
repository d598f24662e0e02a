// SPDX-License-Identifier: MIT
// Running a child program with the terminal handed over: fork and execve (no shell), the
// child's own working directory and environment, waiting for it.
#pragma once

#include "platform/display.h"
#include "platform/dos.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorel {

// What a watched child (Dos::exec_watched) reports through, and who is told.
struct ChildWatch {
    DriverWatch* watch = nullptr;
    int progress_read = -1;  // the program's end of the progress pipe
    int progress_write = -1; // the child's end, inherited at its own number (QUOREL_PROGRESS)
    int output = -1;         // the child's standard output and error
};

struct ChildLaunch {
    std::string program;                // host path of the file to run
    std::vector<std::string> arguments; // from argument zero on
    std::vector<std::string> environment; // NAME=VALUE
    std::string working_directory;
    std::string shown_name; // how the program is named in messages ("DSZ.COM")
    // Files of this run (at most five: the driver's log, note and messages, a list of files and
    // their identities), removed also when a signal ends the program.
    std::vector<std::string> temporary_files;
    // The child's TMPDIR becomes a directory of its own under it, removed with all it holds
    // when the child ends, however it ends.
    bool own_temporary_directory = false;
    // Set: the program keeps the terminal while the child runs (its input is /dev/null, its
    // output goes to `watched.output`), and the wait hands its progress and the clock to the
    // watch.
    ChildWatch watched;
    // That directory when it was made already (make_run_directory), for files written there
    // before the child starts; it goes as one made by run_child does.
    std::string run_directory;
};

// Sets NAME=VALUE in `environment`, in place of whatever value it gave NAME.
void set_variable(std::vector<std::string>& environment, std::string_view name, std::string_view value);

// Makes a directory of the run (mode 700) for the child's temporary files under its TMPDIR
// (else /tmp) and points the TMPDIR of `environment` there; nothing when none can be made
// (the child keeps its TMPDIR). A signal that ends the program removes it once it is empty.
std::string make_run_directory(std::vector<std::string>& environment);

// Runs the child and waits for it. The child leads a process group of its own, which gets the
// terminal's foreground while it runs; when the child ends, whatever is left of its group (a
// transfer tool, a tee, a subshell) is ended before the program takes the terminal back. A
// child stopped by Ctrl-Z stops the program with it. The outcome is `ran` (with its status),
// `not_executable` (the system refused to run the file) or `failed`, with the reason in words.
ExecResult run_child(const ChildLaunch& launch, Display& display);

// For a host signal handler that is ending the program: ends the process group of the child
// being waited for, if any (SIGTERM and SIGHUP, as an interactive shell ignores SIGTERM but
// leaves on a hang-up; SIGKILL for what is left after a second), so it is gone before the
// terminal is put back, and removes the run's temporary file. Safe in a signal handler. (The
// child also receives SIGTERM by itself when the program dies, however it dies.)
void end_running_child() noexcept;

} // namespace quorel
