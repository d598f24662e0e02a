// SPDX-License-Identifier: MIT
// What lrzsz says while it runs, read from its messages: which file it is on, how far it has
// come, and, after the run, what it said of each received file. A received file counts only
// when the tool's last count for it says that every byte the sender announced arrived.
//
// The messages are kept (their progress lines squeezed to the newest of each run of them, so
// a long transfer keeps little), because a name is the sender's and may hold anything, line
// breaks and forged counts included: a file is found by its real name as it lies on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorel {

struct LrzszFileReport {
    std::uint64_t count = 0;                // the tool's last count of bytes received
    std::optional<std::uint64_t> announced; // the size the sender announced
};

// Where the transfer stands, from the newest lines.
struct LrzszProgress {
    std::string file;        // as the tool wrote it after "Receiving: " or "Sending: "
    std::uint32_t file_number = 0;
    std::optional<std::uint64_t> size;
    std::uint64_t position = 0;
    std::uint64_t done_before = 0; // bytes of the files before this one
};

class LrzszTranscript {
public:
    // At most this much of the squeezed messages is kept; past it, files are not confirmed.
    explicit LrzszTranscript(std::size_t most_kept = 64u << 20) : most_kept_(most_kept) {}

    void feed(std::string_view bytes);

    // What the tool said of the received file `name` (its real name), searched from after the
    // file found last, since files are asked for in the order they came; nothing when the tool
    // never named it or gave no count for it.
    std::optional<LrzszFileReport> received(std::string_view name);

    // The last "Bytes Sent:" figure, for a send that failed.
    std::optional<std::uint64_t> last_sent_count() const { return last_sent_; }

    const LrzszProgress& progress() const { return progress_; }
    const std::string& kept_text() const { return text_; }
    bool overflowed() const { return overflowed_; }

private:
    void end_segment();
    void read_line(std::string_view line);

    std::size_t most_kept_;
    std::string text_;
    bool overflowed_ = false;
    std::size_t segment_start_ = 0;     // where the segment being read began in text_
    bool in_segment_ = false;           // text_ holds a segment begun by '\r' and not ended
    std::optional<std::size_t> last_progress_start_; // the segment just ended was a progress line
    std::string line_;                  // the line being read (for progress), bounded
    std::size_t search_from_ = 0;
    LrzszProgress progress_;
    std::optional<std::uint64_t> last_sent_;
};

// Whether the tool says that the received file `name`, `size` bytes on disk, arrived whole:
// its last count equals the size the sender announced, and so does the file.
bool lrzsz_received_whole(LrzszTranscript& transcript, std::string_view name, std::uint64_t size);

// The number at the start of `text` after blanks, and what follows it.
std::optional<std::uint64_t> leading_number(std::string_view& text);

} // namespace quorel
