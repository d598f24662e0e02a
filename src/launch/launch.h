// SPDX-License-Identifier: MIT
// The protocol launchers: the file name, the argument vector, the launch screen and the
// driver run.
#pragma once

#include "contract/transfer_log_line.h"
#include "launch/transfer_window.h"
#include "session/session.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorel {

struct LaunchResult {
    ExecResult exec;                     // whether the driver ran and its status
    std::vector<TransferLogEntry> files; // from the driver's log, when it wrote one
    bool ended_by_user = false;          // Yes to "End the transfer?"
    std::vector<SeenFile> files_seen;    // as the driver's progress records named them
    TextEncoding encoding = TextEncoding::utf8; // of the names the tools and the log give
};

// Runs the launcher of protocol `letter` ("a" to "j") for `direction`: the file
// name where the command line needs one, the launch screen, the driver run. A joined path
// element over 279 characters is refused before anything is drawn or run (outcome failed,
// the reason in the message). Callers call it for "a" to "j" only (find_protocol tells);
// for any other letter nothing is drawn or run and the result carries no meaning.
LaunchResult launch_protocol(Session& session, Direction direction, char letter);

// Asks for the file name into `work`; -1 when it is to be asked again, 0 otherwise. On Upload
// an empty entry opens the browser; quitting it ends the program with 3. When files were
// tagged there, `batch` (if given) receives all their names and `work` the first; otherwise
// `batch` is left empty.
int ask_file_name(Session& session, Direction direction, std::string& work,
                  std::vector<std::string>* batch = nullptr);

} // namespace quorel
