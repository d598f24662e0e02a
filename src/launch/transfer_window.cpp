// SPDX-License-Identifier: MIT
#include "launch/transfer_window.h"

#include "launch/launch_screen.h"

#include <algorithm>

namespace quorel {

namespace {

// Keeps the account of a running transfer and turns it into the text rows of the progress window.
// Each progress record is folded into TransferState as it arrives; at drawing time the percentage,
// rates and time left are worked out from that state and the clock, without changing it. The
// number of rows free then decides between a full and a two-line layout. The samples link the two
// halves: recording trims them, and the recent rate is read from their two ends.
constexpr int label_col = 4;
constexpr int value_col = 14;
constexpr std::size_t full_bar_cells = 50;
constexpr std::size_t short_bar_cells = 20;
// Must equal the number of lines full_lines builds, since transfer_window_lines picks that layout
// by this figure and cuts off lines that do not fit.
constexpr int full_window_rows = 9;
constexpr char bar_done = '\xDB';  // full block
constexpr char bar_to_go = '\xB0'; // light shade

std::string shown_name(const TransferState& state, std::string_view name, std::size_t width) {
    std::string safe = shown_text(name, state.encoding);
    // The width is measured on the converted text, one byte to a column. A 50-byte name at width
    // 44 keeps 43 bytes and gets a '~'. The width must be at least 1, or width - 1 wraps around.
    if (safe.size() > width) safe = safe.substr(0, width - 1) + '~';
    return safe;
}

std::string bar_of(const std::optional<int>& percent, std::size_t cells) {
    // Rounds down, so the last cell fills only at 100: 99 percent of 50 cells gives 49. A
    // percentage above 100 would make cells - done wrap around; figures_of caps it.
    const std::size_t done = percent ? cells * static_cast<std::size_t>(*percent) / 100 : 0;
    return std::string(done, bar_done) + std::string(cells - done, bar_to_go);
}

std::string percent_text(const std::optional<int>& percent) {
    if (!percent) return " --%";
    std::string text = std::to_string(*percent) + "%";
    // Pads to four characters, so what follows on the row does not shift as the figure grows from
    // "7%" to "100%".
    return std::string(text.size() < 4 ? 4 - text.size() : 0, ' ') + text;
}

std::string left_text(const TransferFigures& figures) {
    // There is no estimate while the file size is unknown or no rate has been measured.
    return figures.left_s ? clock_text(*figures.left_s) : "-:--:--";
}

std::string size_text(const std::optional<std::uint64_t>& size) {
    return size ? std::to_string(*size) + " bytes" : "unknown";
}

// "File 2 of 3", "File 2", or nothing before the first file.
std::string file_count_text(const ProgressRecord& record) {
    if (record.file_number == 0) return {};
    std::string text = "File " + std::to_string(record.file_number);
    if (record.file_count > 0) text += " of " + std::to_string(record.file_count);
    return text;
}

// `label` at the label column and `value` at the value column.
std::string labelled(std::string_view label, std::string_view value) {
    std::string line(static_cast<std::size_t>(label_col), ' ');
    line += label;
    // Keeps at least one blank after a label that reaches the value column. "File:" ends at column
    // 9 and is filled up to 14.
    line.resize(std::max(line.size() + 1, static_cast<std::size_t>(value_col)), ' ');
    return line + std::string(value);
}

std::string joined_at(std::string line, std::size_t col, std::string_view more) {
    if (more.empty()) return line;
    // Two blanks at least part the halves, so a long left half pushes `more` to the right: 62
    // characters with `col` 60 put it at column 64.
    line.resize(std::max(line.size() + 2, col), ' ');
    return line + std::string(more);
}

std::vector<std::string> full_lines(const TransferState& state, const TransferFigures& figures) {
    // Before the first record an empty one stands in, so the layout has its full set of rows from
    // the first drawing.
    const ProgressRecord record = state.record.value_or(ProgressRecord{});
    std::vector<std::string> lines;
    lines.push_back(std::string(static_cast<std::size_t>(label_col), ' ') + (state.upload ? "Upload" : "Download") +
                    " with " + state.protocol);
    // A name of the full 44 columns ends at column 58, and the two blanks bring the file count
    // exactly to 60, so it stays in place.
    lines.push_back(joined_at(labelled("File:", record.file.empty() ? "-" : shown_name(state, record.file, 44)), 60,
                              file_count_text(record)));
    lines.push_back(joined_at(labelled("Size:", size_text(record.file_size)), 40,
                              "Done: " + std::to_string(record.position) + " bytes"));
    lines.push_back(std::string(static_cast<std::size_t>(label_col), ' ') + bar_of(figures.percent, full_bar_cells) +
                    "  " + percent_text(figures.percent));
    lines.push_back(joined_at(labelled("Speed:", std::to_string(figures.recent_cps) + " cps now"), 40,
                              std::to_string(figures.file_cps) + " cps for the file"));
    lines.push_back(joined_at(labelled("Time:", clock_text(figures.elapsed_s) + " elapsed"), 40,
                              left_text(figures) + " left"));
    lines.push_back(joined_at(labelled("Errors:", std::to_string(record.errors)), 40,
                              "Retries: " + std::to_string(record.retries)));
    // The larger of the two is shown, so the batch figure does not fall below the bytes of the
    // current file.
    std::string batch = std::to_string(std::max(record.batch_bytes, record.position)) + " bytes";
    if (record.batch_size) batch += " of " + std::to_string(*record.batch_size);
    lines.push_back(labelled("Batch:", batch));
    lines.push_back(labelled("Status:", status_words(state)));
    return lines;
}

// Two rows (the Kermit screen leaves no more): the file and its bar, then the status.
std::vector<std::string> short_lines(const TransferState& state, const TransferFigures& figures) {
    const ProgressRecord record = state.record.value_or(ProgressRecord{});
    // With the name held to 20 columns, name, bar and percentage take at most 46, blanks included,
    // so a long name cannot push the rate off the row.
    std::string first = (record.file.empty() ? std::string("-") : shown_name(state, record.file, 20)) + " " +
                        bar_of(figures.percent, short_bar_cells) + " " + percent_text(figures.percent) + " " +
                        std::to_string(figures.recent_cps) + " cps " + left_text(figures) + " left";
    if (const std::string count = file_count_text(record); !count.empty()) first += " " + count;
    std::string second = status_words(state) + "  " + std::to_string(record.position) + " bytes";
    if (record.file_size) second += " of " + std::to_string(*record.file_size);
    second += "  " + clock_text(figures.elapsed_s) + " elapsed  errors " + std::to_string(record.errors) +
              " retries " + std::to_string(record.retries);
    return {first, second};
}

} // namespace

void note_record(TransferState& state, const ProgressRecord& record, std::uint64_t now_ms) {
    // A file is its number in the run: a tool that names it anew on its way (a name first
    // unknown, then known) is still at the same file.
    const bool new_file = !state.record || state.record->file_number != record.file_number ||
                          (state.record->file.empty() && !record.file.empty() && state.files.empty());
    if (new_file) {
        // Restarts the clock and samples, so the previous file's bytes do not enter this one's
        // rates. This also happens when the first name arrives under an unchanged file number.
        state.file_started_ms = now_ms;
        state.samples.clear();
        if (!record.file.empty()) state.files.push_back({record.file, record.file_size, record.position});
    } else if (!record.file.empty() && state.files.empty()) {
        state.files.push_back({record.file, record.file_size, record.position});
    }
    if (!record.file.empty() && !state.files.empty()) {
        state.files.back().size = record.file_size;
        state.files.back().position = record.position;
    }
    // A position that goes back (a resent stretch) starts the rate afresh.
    if (!state.samples.empty() && record.position < state.samples.back().position) state.samples.clear();
    // Pushed after any clearing, so at least one sample is held once a record has come. The loop
    // below drops the front only while the second sample is itself a full window old, which leaves
    // a base that still spans the window.
    state.samples.push_back({now_ms, record.position});
    while (state.samples.size() > 2 && state.samples[1].ms + rate_window_ms <= now_ms) state.samples.pop_front();
    // Replaced last, because the new-file test above compares against the previous record.
    state.record = record;
}

TransferFigures figures_of(const TransferState& state, std::uint64_t now_ms) {
    TransferFigures figures;
    // The times are unsigned: without the test, a clock reading before the start would wrap to a
    // huge elapsed time.
    figures.elapsed_s = now_ms > state.started_ms ? (now_ms - state.started_ms) / 1000 : 0;
    if (!state.record) return figures;
    const ProgressRecord& record = *state.record;
    // The position is capped at the size, so 1500 of 1000 bytes gives 100. An empty file takes the
    // other branch, which avoids dividing by zero.
    if (record.file_size && *record.file_size > 0)
        figures.percent = static_cast<int>(std::min<std::uint64_t>(record.position, *record.file_size) * 100 /
                                           *record.file_size);
    else if (record.file_size)
        figures.percent = 100;
    // The rate of the last seconds: from the newest sample at least a window old (else the
    // oldest) to now, so a silent line brings it down.
    if (!state.samples.empty()) {
        const auto& base = state.samples.front();
        const auto& last = state.samples.back();
        const std::uint64_t span = now_ms > base.ms ? now_ms - base.ms : 0;
        // The span runs to now, not to the last sample: 10000 bytes over 5 s give 2000 cps, and
        // after 5 more silent seconds 1000. The byte difference cannot go negative, because
        // note_record clears the samples when the position goes back.
        if (span > 0) figures.recent_cps = (last.position - base.position) * 1000 / span;
    }
    const std::uint64_t file_span = now_ms > state.file_started_ms ? now_ms - state.file_started_ms : 0;
    if (file_span > 0) figures.file_cps = record.position * 1000 / file_span;
    // A single sample gives a recent rate of 0, so the file's average serves the estimate until
    // there is more to measure.
    const std::uint64_t rate = figures.recent_cps > 0 ? figures.recent_cps : figures.file_cps;
    if (record.file_size && rate > 0) {
        const std::uint64_t rest = *record.file_size > record.position ? *record.file_size - record.position : 0;
        // Rounds up: 2500 bytes at 1000 cps give 3 s, and 0 s appears only when nothing is left.
        figures.left_s = (rest + rate - 1) / rate;
    }
    return figures;
}

std::string status_words(const TransferState& state) {
    // Tested first, so the user's answer outranks whatever phase the last record carries.
    if (state.ended_by_user) return "Ended by the user";
    if (!state.record) return "Waiting for the other side";
    switch (state.record->phase) {
    case TransferPhase::waiting: return "Waiting for the other side";
    case TransferPhase::sending: return "Sending";
    case TransferPhase::receiving: return "Receiving";
    case TransferPhase::silent: return "Line silent for " + std::to_string(state.record->silent_seconds) + " s";
    case TransferPhase::disk_full: return "Disk full";
    case TransferPhase::ending: return "Finishing";
    case TransferPhase::ended_by_user: return "Ended by the user";
    case TransferPhase::done: return "Done";
    }
    return {};
}

// Hours are not wrapped into days; 3725 seconds give "1:02:05".
std::string clock_text(std::uint64_t seconds) {
    const std::uint64_t minutes = seconds / 60 % 60;
    const std::uint64_t secs = seconds % 60;
    return std::to_string(seconds / 3600) + ":" + (minutes < 10 ? "0" : "") + std::to_string(minutes) + ":" +
           (secs < 10 ? "0" : "") + std::to_string(secs);
}

std::vector<std::string> transfer_window_lines(const TransferState& state, std::uint64_t now_ms, int rows) {
    const TransferFigures figures = figures_of(state, now_ms);
    std::vector<std::string> lines = rows >= full_window_rows ? full_lines(state, figures) : short_lines(state, figures);
    for (std::string& line : lines)
        if (line.size() > static_cast<std::size_t>(screen_cols)) line.resize(static_cast<std::size_t>(screen_cols));
    // A negative row count becomes 0 before the cast, which would otherwise turn it into a huge
    // size.
    if (lines.size() > static_cast<std::size_t>(std::max(rows, 0))) lines.resize(static_cast<std::size_t>(std::max(rows, 0)));
    return lines;
}

void draw_transfer_window(Screen& screen, int top, const TransferState& state, std::uint64_t now_ms) {
    const int rows = screen_rows - top;
    const std::vector<std::string> lines = transfer_window_lines(state, now_ms, rows);
    // Goes down to the bottom of the screen even when there are fewer lines, so leftover text
    // below them is blanked.
    for (int row = top; row < screen_rows; ++row) {
        const auto index = static_cast<std::size_t>(row - top);
        std::string text = index < lines.size() ? lines[index] : std::string();
        // Padding to the full width overwrites the tail of a longer line drawn before.
        text.resize(static_cast<std::size_t>(screen_cols), ' ');
        put_text(screen, row, 0, text, screen.attr.normal);
    }
}

} // namespace quorel
