// Running a child program with the terminal handed over: fork and execve (no shell), the
// child's own working directory and environment, waiting for it.
#pragma once

#include "platform/display.h"
#include "platform/dos.h"

#include <string>
#include <vector>

namespace quorel {

struct ChildLaunch {
    std::string program;                // host path of the file to run
    std::vector<std::string> arguments; // from argument zero on
    std::vector<std::string> environment; // NAME=VALUE
    std::string working_directory;
    std::string shown_name; // how the program is named in messages ("DSZ.COM")
};

// Runs the child and waits for it. The outcome is `ran` (with its status), `not_executable`
// (the system refused to run the file) or `failed`, with the reason in words.
ExecResult run_child(const ChildLaunch& launch, Display& display);

// For a host signal handler that is ending the program: sends SIGTERM and SIGHUP to the child
// being waited for, if any (an interactive shell ignores SIGTERM but leaves on a hang-up), and
// gives it a second to end, so it is gone before the terminal is put back. Safe in a signal
// handler. (A child also receives SIGTERM by itself when the program dies, however it dies.)
void end_running_child() noexcept;

} // namespace quorel
