// SPDX-License-Identifier: MIT
// What both drivers share: the run's reports from the environment, finding a tool, the DOS
// names of received files, keeping what a receive brought in, and the words for a tool that
// was ended before it finished.
#pragma once

#include "contract/progress_record.h"
#include "contract/safe_text.h"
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

// Seconds without a byte from the line after which the progress shows the line as silent.
inline constexpr unsigned silent_phase_after_s = 5;

// The encoding of the driver's locale, as its environment names it.
TextEncoding encoding_of_locale();

// The reports of one run, as the environment asks for them.
struct DriverRun {
    explicit DriverRun(std::string driver);
    ToolText text;
    DriverReport report;
    ProgressWriter progress;
    ProgressRecord record; // the newest state
    unsigned silence_limit_s;

    // Sends the newest state when it is due (a change of phase or file always is).
    void show_progress();
    // Sends the newest state in `phase`.
    void show_phase(TransferPhase phase);
    // The sender's name, printable, for the driver's own messages.
    std::string printable(std::string_view name) const;

    // Ends the run: the last progress record and the kept messages. Answers `status`.
    int end(int status);
    // Refuses the run before or instead of the tool: says why (unless `why` is empty: it was
    // said already) and logs each file `target` names as failed. Answers 1.
    int refuse(std::string_view why, std::string_view target, unsigned long bps, std::uint64_t started);
    // A command line that is not one: says why, then the usage. Answers 1.
    int refuse_usage(std::string_view why, std::string_view usage);
};

// Whether `text` is a number: digits only, at least one.
bool all_digits(std::string_view text);

// "(TOOL ended with status N)", for the failures the tool itself reported.
std::string said_status(std::string_view tool_name, int status);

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
    // The names a received file may not take besides Quorel's own (see log_names_in), found
    // once for the run.
    std::optional<std::vector<std::string>> reserved;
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

// The exit status of a receive once every waiting file is dealt with: a file not kept, or a
// transfer cut off (`ended`), is a failed transfer whatever the tool said. Says why when no
// cause was said yet; a run that brought no file at all logs `nothing_name` as failed, with
// `nothing_bytes`. Ends the run.
int end_receive(DriverRun& run, const ToolOutcome& outcome, const KeptFiles& files, bool ended,
                std::string_view tool_name, std::uint64_t bps, std::string_view nothing_name,
                std::uint64_t nothing_bytes);

// The driver's name from its argument zero: the base name, less .com or .exe, upper case.
std::string driver_name_of(std::string_view argv0);

} // namespace quorel
