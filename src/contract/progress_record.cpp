// SPDX-License-Identifier: MIT
#include "contract/progress_record.h"

#include "contract/safe_text.h"
#include "contract/transfer_log_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <utility>

namespace quorel {
namespace {

// Turns progress records into text lines and back, and carries those lines over a descriptor. When
// sending, report decides whether a record is due, encodes it and tries to write the line whole;
// when receiving, feed gathers bytes up to a newline and has the line decoded. Both directions use
// one table of phase words, so they cannot disagree. Reader and writer keep state between calls,
// so each stream needs its own object.
constexpr std::array<std::pair<TransferPhase, std::string_view>, 8> phase_words{{
    {TransferPhase::waiting, "waiting"},
    {TransferPhase::sending, "sending"},
    {TransferPhase::receiving, "receiving"},
    {TransferPhase::silent, "silent"},
    {TransferPhase::disk_full, "disk_full"},
    {TransferPhase::ending, "ending"},
    {TransferPhase::ended_by_user, "ended_by_user"},
    {TransferPhase::done, "done"},
}};

std::optional<TransferPhase> phase_of(std::string_view word) {
    for (const auto& [phase, text] : phase_words)
        if (text == word) return phase;
    return std::nullopt;
}

// The whole text must be the number: "12" is read, while "", "12x" and a figure too large for
// Number fail. After "12x" value already holds 12, so a caller must not use it on false.
template <typename Number> bool read_number(std::string_view text, Number& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

void add(std::string& line, std::string_view key, std::uint64_t value) {
    line += ' ';
    line += key;
    line += '=';
    line += std::to_string(value);
}

// One "key=value" field into `record`; false for an unknown key or a value that is not one.
bool read_field(std::string_view field, ProgressRecord& record) {
    // Only the first '=' divides the field, so "file=a=b" gives the name "a=b".
    const auto equals = field.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string_view key = field.substr(0, equals), value = field.substr(equals + 1);
    std::uint64_t number = 0;
    if (key == "phase") {
        const auto phase = phase_of(value);
        if (phase) record.phase = *phase;
        return phase.has_value();
    }
    if (key == "file") {
        record.file = decoded_log_name(value);
        return true;
    }
    if (key == "k") return read_number(value, record.file_number);
    if (key == "n") return read_number(value, record.file_count);
    if (key == "errors") return read_number(value, record.errors);
    if (key == "retries") return read_number(value, record.retries);
    if (key == "silent") return read_number(value, record.silent_seconds);
    if (key == "at") return read_number(value, record.position);
    if (key == "batch") return read_number(value, record.batch_bytes);
    if (key == "size" && read_number(value, number)) return record.file_size = number, true;
    if (key == "batch_size" && read_number(value, number)) return record.batch_size = number, true;
    return false;
}

// The name encoded, cut between characters so that it takes at most most_progress_name_bytes.
std::string encoded_name_that_fits(std::string_view name) {
    // Character by character, as the encoding judges them (a C1 control in UTF-8 is two
    // escaped bytes).
    std::size_t raw = 0, encoded = 0;
    while (raw < name.size()) {
        const std::size_t length = leading_character(name.substr(raw), TextEncoding::utf8).length;
        const std::size_t width = encoded_log_name(name.substr(raw, length)).size();
        // The check comes before the character is counted: with 298 bytes encoded, a blank needs
        // three more as %20, and 301 is over the limit, so the name ends before it.
        if (encoded + width > most_progress_name_bytes) break;
        encoded += width;
        raw += length;
    }
    return encoded_log_name(cut_to_bytes(name, raw));
}

} // namespace

std::string_view phase_word(TransferPhase phase) {
    for (const auto& [each, text] : phase_words)
        if (each == phase) return text;
    return "waiting";
}

std::string encode_progress(const ProgressRecord& record) {
    std::string line = "Q phase=";
    line += phase_word(record.phase);
    add(line, "k", record.file_number);
    add(line, "n", record.file_count);
    if (!record.file.empty()) {
        line += " file=";
        line += encoded_name_that_fits(record.file);
    }
    // An unknown size is left out rather than written as 0, so the decoder leaves the optional
    // empty.
    if (record.file_size) add(line, "size", *record.file_size);
    add(line, "at", record.position);
    add(line, "batch", record.batch_bytes);
    if (record.batch_size) add(line, "batch_size", *record.batch_size);
    add(line, "errors", record.errors);
    add(line, "retries", record.retries);
    add(line, "silent", record.silent_seconds);
    line += '\n';
    return line;
}

std::optional<ProgressRecord> decode_progress(std::string_view line) {
    // Exactly 512 bytes is already too long here, because the limit counts the newline that has
    // been taken off.
    if (line.size() >= most_progress_line_bytes || line.substr(0, 2) != "Q ") return std::nullopt;
    ProgressRecord record;
    line.remove_prefix(2);
    while (!line.empty()) {
        const auto blank = line.find(' ');
        const std::string_view field = line.substr(0, blank);
        line.remove_prefix(blank == std::string_view::npos ? line.size() : blank + 1);
        // One bad field rejects the whole line. Doubled blanks give empty fields, which are
        // skipped; a missing key keeps its default, and a repeated one takes the later value.
        if (!field.empty() && !read_field(field, record)) return std::nullopt;
    }
    return record;
}

// Fed "Q at=5" and then "00\nQ at=", the first call returns nothing and the second returns
// position 500, keeping "Q at=" for the next.
std::optional<ProgressRecord> ProgressLineReader::feed(std::string_view bytes) {
    std::optional<ProgressRecord> newest;
    while (!bytes.empty()) {
        const auto newline = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, newline);
        bytes.remove_prefix(newline == std::string_view::npos ? bytes.size() : newline + 1);
        if (!skipping_) {
            // Tested before appending, so partial_ stays under 512 bytes however long the line
            // grows; skipping_ then lasts until that line's newline, even across calls.
            if (partial_.size() + piece.size() >= most_progress_line_bytes) {
                skipping_ = true;
                partial_.clear();
            } else {
                partial_.append(piece);
            }
        }
        if (newline == std::string_view::npos) break;
        if (!skipping_)
            if (auto record = decode_progress(partial_)) newest = std::move(record);
        partial_.clear();
        skipping_ = false;
    }
    return newest;
}

ProgressWriter::ProgressWriter(int fd, std::uint64_t interval_ms) : fd_(fd), interval_ms_(interval_ms) {
    if (fd_ >= 0) {
        // The flags are read first so that O_NONBLOCK is added to those already set. If either
        // call fails the descriptor is given up, since a write on it could block.
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) < 0) fd_ = -1;
    }
}

int ProgressWriter::descriptor_of(const char* value) {
    int fd = -1;
    if (!value || !read_number(std::string_view(value), fd) || fd < 0) return -1;
    return ::fcntl(fd, F_GETFD) < 0 ? -1 : fd;
}

bool ProgressWriter::report(const ProgressRecord& record, std::uint64_t now_ms) {
    if (fd_ < 0) return false;
    const bool changed_step = !written_any_ || record.phase != last_.phase || record.file_number != last_.file_number ||
                              record.file != last_.file;
    // An identical record is not repeated, however long ago it was sent. Changed figures wait:
    // with the last write at 1000 and an interval of 100, 1060 is refused and 1100 passes.
    if (!changed_step && (record == last_ || now_ms - last_ms_ < interval_ms_)) return false;
    const std::string line = encode_progress(record);
    ssize_t written;
    do
        written = ::write(fd_, line.data(), line.size());
    while (written < 0 && errno == EINTR);
    // A short write would leave half a line: a pipe takes a line this short whole or not at all.
    if (written != static_cast<ssize_t>(line.size())) return false;
    // Remembered only after a full write, so a phase change that found the pipe full still counts
    // as a change on the next report and does not wait for the interval.
    written_any_ = true;
    last_ms_ = now_ms;
    last_ = record;
    return true;
}

} // namespace quorel
