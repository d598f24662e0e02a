#include "main/transfer_complete.h"

#include "launch/protocol_table.h"

#include <cstdio>

namespace quorel {

namespace {

constexpr std::uint8_t complete_attr = 207;
constexpr int complete_row = 10;
constexpr int first_file_row = 14;
constexpr int last_file_row = 22;
constexpr int sweep_low = 100;
constexpr int sweep_high = 500;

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

[[noreturn]] void report_not_started(Session& session, const std::string& driver, const ExecResult& exec) {
    Kit& kit = session.kit;
    print_centered(kit, 10, 31, "The protocol driver " + driver + " could not be started.");
    print_centered(kit, 11, 31, why_not_started(exec));
    print_centered(kit, 13, 31, "Press any key to end Quorel.");
    get_key(kit);
    show_cursor(kit);
    mouse_off(kit);
    end_program(exit_driver_not_started);
}

void show_file_results(Session& session, const std::vector<TransferLogEntry>& files) {
    const int room = last_file_row - first_file_row + 1;
    const int count = static_cast<int>(files.size());
    const int shown = count <= room ? count : room - 1;
    for (int i = 0; i < shown; ++i)
        print_at(session.kit, first_file_row + i, 10, 31,
                 transfer_file_line(files[static_cast<std::size_t>(i)], session.menu_code));
    if (shown < count)
        print_at(session.kit, first_file_row + shown, 10, 31,
                 "... and " + std::to_string(count - shown) + " more");
}

} // namespace

std::string transfer_file_line(const TransferLogEntry& entry, int direction) {
    std::string name = entry.file;
    if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
    if (name.size() > 24) name.resize(24);
    const char* outcome = !entry.success() ? "failed" : direction == menu_upload ? "sent" : "received";
    char line[96];
    std::snprintf(line, sizeof line, "%-24s %12llu bytes %7lu cps  %s", name.c_str(),
                  static_cast<unsigned long long>(entry.bytes), entry.cps, outcome);
    return line;
}

void finish_transfer(Session& session, char letter, const LaunchResult& result) {
    Kit& kit = session.kit;
    select_window(kit, 0);
    set_text_attr(kit, 31);
    clear_window(kit);
    hide_cursor(kit);
    mouse_off(kit);
    // A driver that never ran transferred nothing: saying "Transfer Complete" would be a lie.
    const std::string driver = driver_name(letter);
    if (!result.exec.ran()) report_not_started(session, driver, result.exec);

    print_at(kit, complete_row, 29, complete_attr, " Transfer Complete ");
    // Without a log of its own files the driver's status is all there is to tell.
    if (result.exec.status != 0 || result.files.empty())
        print_centered(kit, 12, 31, "Driver " + driver + " ended with status " +
                                        std::to_string(result.exec.status));
    show_file_results(session, result.files);

    int frequency = sweep_low;
    int step = -1; // the first pass turns it upward
    while (!session.machine.keyboard.key_ready()) {
        if (frequency == sweep_high || frequency == sweep_low) step = -step;
        sound(kit, frequency, 1);
        frequency += step;
    }
    show_cursor(kit);
    mouse_off(kit);
    end_program(0);
}

} // namespace quorel
