// SPDX-License-Identifier: MIT
// Running a transfer tool on the line: in a session of its own (it never sees the terminal,
// and its whole group is ended with it), its messages read through a pipe, and watched while
// it runs: a signal to the driver, a line silent for too long or a full download disk ends it.
#pragma once

#include "drivers/lib/serial_line.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorel {

enum class LineWiring {
    standard_io,  // lrzsz: the line as standard input and output, messages on standard error
    descriptor_3, // C-Kermit (-l 3): the line as descriptor 3, messages on standard output and error
};

struct ToolLaunch {
    std::vector<std::string> argv; // from the tool's own path on
    std::string directory;         // where it runs
    LineWiring wiring = LineWiring::standard_io;
    // The line's input reaches the tool through a pipe the driver fills (lrzsz on a
    // pseudo-terminal, which its flushes would otherwise rob of bytes already sent).
    bool line_through_pipe = false;
    std::string watched_directory;  // a full disk here ends the run; empty: not watched
    unsigned silence_limit_s = 60;
};

enum class ToolEnd { exited, silent, disk_full, stopped, not_started };

struct ToolOutcome {
    ToolEnd end = ToolEnd::not_started;
    int status = 1;          // exit status, or 128 + the signal that ended it
    int stop_signal = 0;     // what stopped it, when `stopped`
    std::string error;       // why it did not start
    std::uint64_t elapsed_ms = 0;
};

struct ToolWatch {
    std::function<void(std::string_view)> messages; // the tool's text as it comes
    // About every quarter of a second: milliseconds since the start and seconds of silence.
    std::function<void(std::uint64_t, unsigned)> tick;
};

// The milliseconds of a monotonic clock.
std::uint64_t now_ms();

// Runs the tool and waits for it (the line's settings are put back afterwards).
ToolOutcome run_tool(const ToolLaunch& launch, const SerialLine& line, const ToolWatch& watch);

// Seconds of silence after which a transfer ends: QUOREL_SILENT_SECONDS when it holds a
// number from 1 on, else 60.
unsigned silence_limit_from_environment();

// Whether the file system of `directory` has no room left (no block or no inode free).
bool disk_is_full(const std::string& directory);

} // namespace quorel
