// SPDX-License-Identifier: MIT
#include "drivers/lib/lrzsz_transcript.h"

#include <array>

namespace quorel {

namespace {

// Bounds line_ only: a longer line is read for progress from its first 1024 bytes, while text_
// goes on taking bytes up to its own limit.
constexpr std::size_t most_line_bytes = 1024;

// The lines lrzsz rewrites in place, each begun by a carriage return.
constexpr std::array<std::string_view, 4> progress_words{"Bytes received:", "Bytes Sent:", "Blocks received:",
                                                         "Ymodem sectors/kbytes sent:"};

bool starts_with_any_progress(std::string_view text) {
    for (std::string_view word : progress_words)
        if (text.starts_with(word)) return true;
    return false;
}

bool skip_word(std::string_view& text, std::string_view word) {
    if (!text.starts_with(word)) return false;
    text.remove_prefix(word.size());
    return true;
}

void skip_blanks(std::string_view& text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
}

// "X/ Y" or "X": the count and the size announced.
LrzszFileReport counts_of(std::string_view text) {
    // "1024/ 30000" gives count 1024 and announced 30000; "1024" alone leaves announced empty,
    // which confirms no file.
    LrzszFileReport report;
    if (auto count = leading_number(text)) report.count = *count;
    skip_blanks(text);
    if (skip_word(text, "/")) report.announced = leading_number(text);
    return report;
}

} // namespace

std::optional<std::uint64_t> leading_number(std::string_view& text) {
    skip_blanks(text);
    // Nineteen digits are taken at most, since 9999999999999999999 still fits in 64 bits; a
    // twentieth stays in `text`.
    std::uint64_t value = 0;
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9' && digits < 19)
        value = value * 10 + static_cast<std::uint64_t>(text[digits++] - '0');
    if (digits == 0) return std::nullopt;
    text.remove_prefix(digits);
    return value;
}

void LrzszTranscript::end_segment() {
    if (!in_segment_) return;
    const std::string_view segment = std::string_view(text_).substr(segment_start_);
    // A newline inside means that other messages follow the count, so such a segment is kept
    // whole.
    const bool progress = segment.size() > 1 && segment.find('\n') == std::string_view::npos &&
                          starts_with_any_progress(segment.substr(1));
    // With the older count at 100 and the newer at 128, 28 bytes go and the newer one then begins
    // at 100.
    if (progress && last_progress_start_) {
        // The newer count stands for the older one.
        text_.erase(*last_progress_start_, segment_start_ - *last_progress_start_);
        segment_start_ = *last_progress_start_;
    }
    // Any other segment breaks the run, so a count is not squeezed across a message that names a
    // file.
    last_progress_start_ = progress ? std::optional<std::size_t>(segment_start_) : std::nullopt;
    in_segment_ = false;
}

void LrzszTranscript::read_line(std::string_view line) {
    std::string_view rest = line;
    if (skip_word(rest, "Receiving: ") || skip_word(rest, "Sending: ")) {
        if (rest.empty()) return; // YModem's end of the batch
        // This must come before size and position are cleared: the file just left adds its
        // announced size, or its last position when none was announced. For the first file it adds
        // 0.
        progress_.done_before += progress_.size.value_or(progress_.position);
        ++progress_.file_number;
        progress_.file = std::string(rest);
        progress_.size.reset();
        progress_.position = 0;
    } else if (skip_word(rest, "Bytes received:") || skip_word(rest, "Bytes Sent:")) {
        const bool sent = line.starts_with("Bytes Sent:");
        const LrzszFileReport counts = counts_of(rest);
        progress_.position = counts.count;
        if (counts.announced) progress_.size = counts.announced;
        if (sent) last_sent_ = counts.count;
    } else if (skip_word(rest, "Ymodem sectors/kbytes sent:")) {
        // The sector count is passed over: "16/ 2" makes the position 2048.
        leading_number(rest);
        skip_blanks(rest);
        if (skip_word(rest, "/"))
            if (auto kbytes = leading_number(rest)) progress_.position = *kbytes * 1024;
    }
}

void LrzszTranscript::feed(std::string_view bytes) {
    for (char c : bytes) {
        if (c == '\r' || c == '\n') {
            // A line is read once its '\r' or '\n' arrives, so the bytes may come in pieces of any
            // size.
            read_line(line_);
            line_.clear();
        } else if (line_.size() < most_line_bytes) {
            line_ += c;
        }
        // Progress is still followed past the limit; only the kept text stops growing.
        if (overflowed_) continue;
        if (c == '\r') {
            // Squeezing may shorten text_, so the new start is taken after it, and before the '\r'
            // itself is appended.
            end_segment();
            segment_start_ = text_.size();
            in_segment_ = true;
        }
        text_ += c;
        if (text_.size() > most_kept_) {
            overflowed_ = true;
            text_.resize(most_kept_);
        }
    }
}

bool lrzsz_received_whole(LrzszTranscript& transcript, std::string_view name, std::uint64_t size) {
    const auto report = transcript.received(name);
    return report && report->announced && report->count == *report->announced && *report->announced == size;
}

std::optional<LrzszFileReport> LrzszTranscript::received(std::string_view name) {
    std::string marker = "Receiving: ";
    marker += name;
    // The newline keeps A.TXT from matching A.TXT.BAK.
    marker += '\n';
    std::size_t at = text_.find(marker, search_from_);
    // The search starts over from the top for a file asked for out of order or a second time.
    if (at == std::string::npos) at = text_.find(marker);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t start = at + marker.size();
    search_from_ = start;
    // Stopping at the next file's heading keeps that file's counts from being taken for this
    // one's.
    std::size_t end = text_.find("Receiving: ", start);
    if (end == std::string::npos) end = text_.size();
    const std::string_view region = std::string_view(text_).substr(start, end - start);
    constexpr std::string_view count_word = "Bytes received:";
    const std::size_t last = region.rfind(count_word);
    if (last == std::string_view::npos) return std::nullopt;
    return counts_of(region.substr(last + count_word.size()));
}

} // namespace quorel
