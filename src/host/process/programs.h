// SPDX-License-Identifier: MIT
// Programs run for DOS: a driver by the run rule (the current directory's, else the installed
// one) with the child's environment, the file its command line names and its report files
// (DSZLOG and the note); the user's shell found along PATH; and the built-in copy and del.
#pragma once

#include "host/drives/dos_entries.h"
#include "host/drives/drive_view.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/video.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorel {

class DosPrograms {
public:
    // `drives` and `entries` are the DOS facade's, and `environment` Quorel's own (what getenv
    // answers); all of them outlive this.
    DosPrograms(DriveView& drives, DosEntries& entries, Video& video, Keyboard& keyboard, Display& display,
                const std::map<std::string, std::string>& environment)
        : drives_(&drives), entries_(&entries), video_(video), keyboard_(keyboard), display_(display),
          environment_(environment) {}
    DosPrograms(const DosPrograms&) = delete;
    DosPrograms& operator=(const DosPrograms&) = delete;

    ExecResult exec(std::string_view name, const std::vector<std::string>& args, std::optional<std::size_t> picked);
    ExecResult run_shell(std::string_view program, std::string_view argv0);
    void run_command(std::string_view command_line);

private:
    std::vector<std::string> child_environment() const;

    DriveView* drives_;
    DosEntries* entries_;
    Video& video_;
    Keyboard& keyboard_;
    Display& display_;
    const std::map<std::string, std::string>& environment_;
};

} // namespace quorel
