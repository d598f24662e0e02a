// SPDX-License-Identifier: MIT
// Progress records: how a running driver tells Quorel where the transfer stands, one line of
// text a record on the descriptor QUOREL_PROGRESS names. Each record is the whole state, so a
// record lost or skipped costs nothing; the reader keeps the newest.
//
//   Q phase=receiving k=2 n=3 file=NAME size=1000 at=500 batch=1500 errors=0 retries=1 silent=0
//
// NAME is %XX-encoded (see transfer_log_line.h); figures are decimal. A line is at most
// most_progress_line_bytes long; a reader drops a longer one, an unknown key, and any line that
// does not begin "Q ". Positions are the other side's: what the receiver acknowledged, where
// the protocol tells it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorel {

inline constexpr std::size_t most_progress_line_bytes = 512;
inline constexpr std::size_t most_progress_name_bytes = 300; // of the name as encoded

enum class TransferPhase {
    waiting,       // for the other side to start
    sending,
    receiving,
    silent,        // nothing came from the line for `silent_seconds`
    disk_full,     // the download directory's disk is full: the transfer is ending
    ending,        // the tool has finished; the driver keeps or removes what came
    ended_by_user, // the user asked to end the transfer
    done,
};

struct ProgressRecord {
    TransferPhase phase = TransferPhase::waiting;
    std::string file;                    // the file's name as the tool gives it (made safe when shown)
    std::uint32_t file_number = 0;       // k of "file k of n", from 1; 0 before the first file
    std::uint32_t file_count = 0;        // n; 0 when the tool does not say
    std::optional<std::uint64_t> file_size;
    std::uint64_t position = 0;          // bytes of this file the other side has taken
    std::uint64_t batch_bytes = 0;       // bytes of the whole run so far, this file's included
    std::optional<std::uint64_t> batch_size;
    std::uint32_t errors = 0;
    std::uint32_t retries = 0;
    std::uint32_t silent_seconds = 0;
    bool operator==(const ProgressRecord&) const = default;
};

std::string_view phase_word(TransferPhase phase);

// The record as one line, ending in a newline, at most most_progress_line_bytes long (a long
// name is cut, between characters, to fit most_progress_name_bytes encoded).
std::string encode_progress(const ProgressRecord& record);

// The record of one line (without its newline), or nothing when it is not one.
std::optional<ProgressRecord> decode_progress(std::string_view line);

// Splits a byte stream into records. Never holds more than one line's worth of bytes: the rest
// of an overlong line is skipped up to its newline.
class ProgressLineReader {
public:
    // Takes the bytes that came; returns the newest whole record among them, if any.
    std::optional<ProgressRecord> feed(std::string_view bytes);

private:
    std::string partial_;
    bool skipping_ = false;
};

// Writes records to a descriptor without ever blocking the driver: at most one every
// `interval_ms` unless the phase or the file changed; a record that finds the pipe full is
// dropped (the next one carries the whole state anyway). A descriptor of -1 writes nothing.
class ProgressWriter {
public:
    explicit ProgressWriter(int fd, std::uint64_t interval_ms = 100);

    // The descriptor of `value` (QUOREL_PROGRESS), or -1 when it names no open descriptor.
    static int descriptor_of(const char* value);

    // Reports `record` at time `now_ms`; true when it was written.
    bool report(const ProgressRecord& record, std::uint64_t now_ms);

private:
    int fd_;
    std::uint64_t interval_ms_;
    bool written_any_ = false;
    std::uint64_t last_ms_ = 0;
    ProgressRecord last_;
};

} // namespace quorel
