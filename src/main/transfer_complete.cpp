// SPDX-License-Identifier: MIT
#include "main/transfer_complete.h"

#include "launch/launch_screen.h"
#include "launch/protocol_table.h"
#include "main/tool_messages.h"

#include <algorithm>
#include <optional>

namespace quorel {

namespace {

constexpr std::uint8_t complete_attr = video_attr::blinking_white_on_red;
constexpr int complete_row = 10;
constexpr int first_notice_row = 12;
constexpr std::size_t most_notice_width = 78;
constexpr int first_file_row = 14;
constexpr int last_file_row = 22;
constexpr int file_col = 10;
constexpr std::size_t file_line_width = screen_cols - file_col; // up to column 79
constexpr std::size_t name_columns = 24, bytes_width = 12, cps_width = 7;
constexpr int sweep_low = 100;
constexpr int sweep_high = 500;
constexpr std::string_view read_messages_prompt = "Press any key to end, L for the tools' messages";

std::string why_not_started(const ExecResult& exec) {
    if (!exec.message.empty()) { // a sentence of its own on the screen
        std::string reason = exec.message;
        if (reason[0] >= 'a' && reason[0] <= 'z') reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
        return reason;
    }
    switch (exec.outcome) {
    case ExecResult::Outcome::not_found: return "It was not found in the current directory.";
    case ExecResult::Outcome::not_executable: return "It is not a program that can be run.";
    case ExecResult::Outcome::tail_too_long: return "Its command line is longer than 125 characters.";
    default: return "The system could not start it.";
    }
}

std::string driver_name(char letter) {
    const ProtocolEntry* protocol = find_protocol(letter);
    return protocol ? std::string(protocol->driver) : "program";
}

// `text` in lines of at most `width`, broken at blanks where it can be (a longer word is cut);
// at most three lines, so the screen keeps its last rows.
std::vector<std::string> wrapped(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size() && lines.size() < 3) {
        std::size_t end = std::min(text.size(), at + width);
        if (end < text.size())
            if (const std::size_t blank = text.rfind(' ', end); blank != std::string::npos && blank > at) end = blank;
        lines.push_back(text.substr(at, end - at));
        at = end;
        while (at < text.size() && text[at] == ' ') ++at;
    }
    return lines;
}

[[noreturn]] void report_not_started(Session& session, const std::string& driver, const ExecResult& exec) {
    Kit& kit = session.kit;
    print_centered(kit, 10, video_attr::white_on_blue, "The protocol driver " + driver + " could not be started.");
    int row = 11;
    for (const std::string& line : wrapped(shown_text(why_not_started(exec), TextEncoding::utf8), most_notice_width))
        print_centered(kit, row++, video_attr::white_on_blue, line);
    print_centered(kit, row + 1, video_attr::white_on_blue, "Press any key to end Quorel.");
    get_key(kit);
    show_cursor(kit);
    mouse_off(kit);
    end_program(exit_driver_not_started);
}

std::string cut_to(std::string text, std::size_t width) {
    if (text.size() > width) text.resize(width);
    return text;
}

std::string figure_text(const std::optional<std::uint64_t>& figure) {
    return figure ? std::to_string(*figure) : "?";
}

std::string right_aligned(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The lines above the file results: the driver's status, its note, what became of its log.
std::vector<std::string> notices_of(const std::string& driver, const LaunchResult& result) {
    const ExecResult& exec = result.exec;
    std::vector<std::string> notices;
    if (result.ended_by_user) notices.push_back("Ended by the user");
    // Without a log of its own files the driver's status is all there is to tell; its note
    // says why it refused or failed.
    if (exec.status != 0 || result.files.empty() || !exec.driver_note.empty())
        notices.push_back("Driver " + driver + " ended with status " + std::to_string(exec.status));
    // The shipped drivers name themselves in their note already.
    if (!exec.driver_note.empty())
        notices.push_back(exec.driver_note.starts_with(driver + ": ") ? exec.driver_note
                                                                     : driver + ": " + exec.driver_note);
    if (!exec.log_problem.empty()) notices.push_back(exec.log_problem);
    return notices;
}

// The log's files and, when the user ended the run, each file the driver reported on its way
// beyond those the log holds, unfinished: every file's fate. The log has a line for each file
// in the order the files went, so the first of the files seen are the logged ones, whatever
// name the tool and the log each give them (a host name, a DOS alias). A run that ended by
// itself is told by its log alone: what a tool names on its way and then refuses is not a
// file of the run.
std::vector<TransferLogEntry> fates_of(const LaunchResult& result) {
    std::vector<TransferLogEntry> files = result.files;
    if (!result.ended_by_user) return files;
    for (std::size_t i = result.files.size(); i < result.files_seen.size(); ++i) {
        const SeenFile& seen = result.files_seen[i];
        TransferLogEntry unfinished;
        unfinished.status = 'E';
        unfinished.bytes = seen.position;
        unfinished.file = seen.name;
        files.push_back(unfinished);
    }
    return files;
}

// The notices, the file results and "Press any key" below them.
void show_results(Session& session, Direction direction, const std::vector<std::string>& notices,
                  const std::vector<TransferLogEntry>& files, TextEncoding encoding, bool messages_kept) {
    Kit& kit = session.kit;
    int row = first_notice_row;
    for (const std::string& notice : notices) print_centered(kit, row++, video_attr::white_on_blue, cut_to(shown_text(notice, TextEncoding::utf8), most_notice_width));
    int last_row = row - 1;
    row = std::max(row, first_file_row);
    const int room = last_file_row - row + 1;
    const int count = static_cast<int>(files.size());
    const int shown = count <= room ? count : room - 1;
    for (int i = 0; i < shown; ++i)
        print_at(kit, row + i, file_col, video_attr::white_on_blue, transfer_file_line(files[static_cast<std::size_t>(i)], direction, encoding));
    if (shown > 0) last_row = row + shown - 1;
    if (shown < count) {
        print_at(kit, row + shown, file_col, video_attr::white_on_blue, "... and " + std::to_string(count - shown) + " more");
        last_row = row + shown;
    }
    print_centered(kit, std::min(last_row + 2, screen_rows - 1), session.screen.attr.normal,
                   messages_kept ? read_messages_prompt : "Press any key");
}

} // namespace

std::string transfer_file_line(const TransferLogEntry& entry, Direction direction, TextEncoding encoding) {
    std::string name = entry.file;
    if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
    const char* outcome = !entry.success() ? "failed" : direction == Direction::upload ? "sent" : "received";
    // Figures too wide for their columns widen them and the name gives way, so the line always
    // ends within the screen with its outcome, and a blank stands between any two fields.
    const std::string tail = right_aligned(figure_text(entry.bytes), bytes_width) + " bytes " +
                             right_aligned(figure_text(entry.cps), cps_width) + " cps  " + outcome;
    const std::size_t room = tail.size() < file_line_width ? file_line_width - 1 - tail.size() : 0;
    const std::size_t name_width = std::min(name_columns, room);
    name = cut_to(shown_text(name, encoding), name_width);
    name.resize(name_width, ' ');
    return name + " " + tail;
}

void finish_transfer(Session& session, Direction direction, char letter, const LaunchResult& result) {
    Kit& kit = session.kit;
    select_window(kit, 0);
    set_text_attr(kit, video_attr::white_on_blue);
    clear_window(kit);
    hide_cursor(kit);
    mouse_off(kit);
    // A driver that never ran transferred nothing: saying "Transfer Complete" would be a lie.
    const std::string driver = driver_name(letter);
    if (!result.exec.ran()) report_not_started(session, driver, result.exec);

    const std::vector<std::string> messages = tool_message_lines(result.exec.tool_text, "");
    const bool messages_kept = !messages.empty();
    const std::vector<TransferLogEntry> files = fates_of(result);
    for (;;) {
        print_at(kit, complete_row, 29, complete_attr, " Transfer Complete ");
        show_results(session, direction, notices_of(driver, result), files, result.encoding, messages_kept);

        int frequency = sweep_low;
        int step = -1; // the first pass turns it upward
        while (!session.machine.keyboard.key_ready()) {
            if (frequency == sweep_high || frequency == sweep_low) step = -step;
            sound(kit, frequency, 1);
            frequency += step;
        }
        if (!messages_kept) break; // the waiting key is not read
        const int key = get_key(kit);
        if (key != 'l' && key != 'L') break;
        show_tool_messages(session, tool_message_lines(result.exec.tool_text, result.exec.driver_note));
        set_text_attr(kit, video_attr::white_on_blue);
        clear_window(kit);
    }
    show_cursor(kit);
    mouse_off(kit);
    end_program(0);
}

} // namespace quorel
