// SPDX-License-Identifier: MIT
// The transfer window: what Quorel draws below the launch screen while a driver runs, worked
// out from the driver's progress records and the clock.
#pragma once

#include "contract/progress_record.h"
#include "contract/safe_text.h"
#include "screen/screen.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorel {

// A file the driver reported, with how far it came.
struct SeenFile {
    std::string name; // as the tool gave it
    std::optional<std::uint64_t> size;
    std::uint64_t position = 0;
};

struct TransferState {
    std::string protocol; // its name, as "Protocol:" shows it
    bool upload = false;
    TextEncoding encoding = TextEncoding::utf8; // of the names the tools give
    std::optional<ProgressRecord> record;       // the newest
    std::uint64_t started_ms = 0;               // the driver's start
    std::uint64_t file_started_ms = 0;          // when the current file was first reported
    struct Sample {
        std::uint64_t ms;
        std::uint64_t position;
    };
    std::deque<Sample> samples; // of the current file, over the last rate_window_ms and one more
    bool ended_by_user = false;
    std::vector<SeenFile> files;
};

inline constexpr std::uint64_t rate_window_ms = 5000;

// Takes in the record that came at `now_ms`.
void note_record(TransferState& state, const ProgressRecord& record, std::uint64_t now_ms);

struct TransferFigures {
    std::uint64_t recent_cps = 0;         // over the last rate_window_ms
    std::uint64_t file_cps = 0;           // since the file began
    std::uint64_t elapsed_s = 0;          // since the driver started
    std::optional<std::uint64_t> left_s;  // of this file, at the recent (else the file's) rate
    std::optional<int> percent;           // of this file, when its size is known
};
TransferFigures figures_of(const TransferState& state, std::uint64_t now_ms);

// The status line's words: "Waiting for the other side", "Receiving", "Line silent for 12 s"...
std::string status_words(const TransferState& state);

// "H:MM:SS".
std::string clock_text(std::uint64_t seconds);

// The window's lines (CP437, each at most 80 characters) for `rows` rows: the full window
// when there is room for it, else two lines that carry the most.
std::vector<std::string> transfer_window_lines(const TransferState& state, std::uint64_t now_ms, int rows);

// Draws the window from row `top` to the screen's last row, each row written whole.
void draw_transfer_window(Screen& screen, int top, const TransferState& state, std::uint64_t now_ms);

} // namespace quorel
