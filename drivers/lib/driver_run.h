// SPDX-License-Identifier: MIT
// What both drivers share: the run's reports from the environment, finding a tool, the DOS
// names of received files, keeping what a receive brought in, and the words for a tool that
// was ended before it finished.
#pragma once

#include "contract/progress_record.h"
#include "drivers/lib/driver_report.h"
#include "drivers/lib/receive_directory.h"
#include "drivers/lib/tool_run.h"
#include "drivers/lib/tool_text.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorel {

// The reports of one run, as the environment asks for them.
struct DriverRun {
    explicit DriverRun(std::string driver);
    ToolText text;
    DriverReport report;
    ProgressWriter progress;
    ProgressRecord record; // the newest state
    unsigned silence_limit_s;

    // Sends the newest state when it is due (or at once with `now`).
    void show_progress(bool now = false);
    // The sender's name, printable, for the driver's own messages.
    std::string printable(std::string_view name) const;
};

// The first of `names` found along PATH, as a path.
std::optional<std::string> find_tool(const std::vector<const char*>& names);

// A DOS directory and a name joined with one backslash.
std::string dos_join(std::string_view directory, std::string_view name);

// The name of the user's DSZLOG when it lies in `directory` (a received file may not take it),
// for safe_received_name.
std::vector<std::string> log_names_in(const std::string& log_path, const std::string& directory);

// What a tool that did not end by itself was ended by, in the user's words; nothing for a
// tool that ended by itself.
std::optional<std::string> ended_because(const ToolOutcome& outcome, unsigned silence_limit_s);

// Whether the tool says the waiting file NAME of SIZE bytes arrived whole.
using ReceivedWhole = std::function<bool(const std::string& name, std::uint64_t size)>;

struct KeptFiles {
    bool any = false;    // a file was seen
    bool failed = false; // a file was not kept
    std::set<std::string> kept; // the private names already dealt with
};

// Moves in, logs (as LETTER or E, under DOS_DIR) and says one waiting file.
void keep_one(DriverRun& run, ReceiveDirectory& incoming, const std::string& name, const ReceivedWhole& whole,
              char letter, std::uint64_t elapsed_ms, std::uint64_t bps, std::string_view dos_dir, bool replace,
              KeptFiles& files);

// keep_one for every file still waiting, oldest first; a stop signal meanwhile removes the
// rest as not kept.
void keep_waiting(DriverRun& run, ReceiveDirectory& incoming, const ReceivedWhole& whole, char letter,
                  std::uint64_t elapsed_ms, std::uint64_t bps, std::string_view dos_dir, bool replace,
                  KeptFiles& files);

// The driver's name from its argument zero: the base name, less .com or .exe, upper case.
std::string driver_name_of(std::string_view argv0);

} // namespace quorel
