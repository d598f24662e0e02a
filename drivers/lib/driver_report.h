// SPDX-License-Identifier: MIT
// How a driver run reports: its messages (through ToolText), the note that keeps the first
// cause of a failure for Transfer Complete, and the DSZLOG lines, one a file.
#pragma once

#include "contract/transfer_log_line.h"
#include "drivers/lib/tool_text.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quorel {

class DriverReport {
public:
    // `driver` is the name the messages begin with ("DSZ"); the paths come from DSZLOG and
    // QUOREL_NOTE (empty: none); a relative log path is taken in the working directory.
    DriverReport(std::string driver, std::string log_path, std::string note_path, ToolText& text);

    // One line of the driver's own: "DRIVER: MESSAGE".
    void say(std::string_view message);
    // Says why the run refused or failed; the first such cause is the one the note keeps.
    void fail(std::string_view message);
    bool failed() const { return noted_; }

    // Appends the line of one file to DSZLOG, when one is named.
    void log(char letter, std::uint64_t bytes, std::uint64_t bps, std::uint64_t elapsed_ms, bool failed,
             std::string_view dos_name);

    const std::string& log_path() const { return log_path_; }
    const std::string& driver() const { return driver_; }
    ToolText& text() { return text_; }

private:
    std::string driver_;
    std::string log_path_;
    std::string note_path_;
    ToolText& text_;
    bool noted_ = false;
    int log_fd_ = -1;
    bool log_failed_ = false;
};

} // namespace quorel
