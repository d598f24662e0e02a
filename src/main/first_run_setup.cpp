// SPDX-License-Identifier: MIT
#include "main/first_run_setup.h"

#include "main/config_file.h"
#include "main/dos_words.h"
#include "screen/choice_menu.h"
#include "session/paths.h"

#include <array>

namespace quorel {

namespace {

// Asks for the upload path, the download path and the protocols, then tries to save them. Each
// path is asked again until validate_path accepts it, with the last refusal shown above the box.
// The protocol menu turns rows into letters, and the order of the hot keys, the protocol table and
// the menu rows must agree for that to work. A failed save is reported but does not discard the
// answers.
constexpr std::string_view setup_hot_keys = "a1234567890q";
// Rows count from 0 in step with setup_hot_keys: 'a' is at 0, '1' to '9' at 1 to 9, '0' at 10 and
// 'q' at 11.
constexpr int row_all = 0;
constexpr int row_quit = 11;

struct SetupProtocol {
    const char* name;   // in the menu
    const char* credit; // after the name
    const char* shown;  // in the "Protocols selected:" area
};

// The position decides both key and saved letter: ZModem at index 8 is row 9, key '9' and letter
// 'i'. Reordering the entries would change what the letters in an existing quorel.cfg mean.
constexpr std::array<SetupProtocol, 10> setup_protocols{{
    {"CModem", "Driver by the CModem authors", "CModem"},
    {"JModem", "Driver by the JModem author", "JModem"},
    {"Kermit", "PCKermit - Columbia University", "Kermit"},
    {"K9XModem", "Crater Rim Software", "K9Xmodem"},
    {"Lynx", "Driver by the Lynx author", "Lynx"},
    {"MegaLink", "P & M Software", "MegaLink"},
    {"Super8k", "Crater Rim Software", "Super8k"},
    {"YModem", "Omen Technology", "YModem"},
    {"ZModem", "Omen Technology", "ZModem"},
    {"MPt", "Driver by the MPt author", "MPt"},
}};

// Also cuts a text longer than the width, so a menu row cannot grow past its columns.
std::string padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// Rows 0 and 24 lie outside the cleared area and keep what they show.
void clear_dialog(Screen& screen) { scroll_up(screen, 0, 1, 0, 23, 79, screen.attr.normal); }

void drop_one_trailing_backslash(std::string& path) {
    if (!path.empty() && path.back() == '\\') path.pop_back();
}

// Starts as path_valid, for which show_refusal draws nothing, so the first prompt appears without
// a message.
struct Refusal {
    int result = path_valid;
    std::string path;
};

void show_refusal(Screen& screen, const Refusal& refusal) {
    if (refusal.result == path_bad_directory || refusal.result == path_not_absolute) {
        put_text(screen, 7, 12, "Invalid path:", screen.attr.normal);
        put_text(screen, 7, 26, refusal.path, screen.attr.normal);
    } else if (refusal.result == path_bad_drive) {
        put_text(screen, 7, 12, "Invalid drive", screen.attr.normal);
    }
}

// Asks for one path until validate_path takes it. `draw_prompt` fills the box; the entry is
// read at (row, 40).
template <typename Prompt>
std::string ask_path(Session& session, int entry_row, Prompt draw_prompt) {
    Screen& screen = session.screen;
    Refusal refusal;
    for (;;) {
        clear_dialog(screen);
        scroll_up(screen, 0, 8, 12, 11, 67, screen.attr.input);
        show_refusal(screen, refusal);
        draw_double_box(screen, 8, 12, 11, 68);
        draw_prompt(screen);
        set_cursor(screen, entry_row, 40);
        std::string entry;
        read_line(screen, entry, screen.attr.input, config_line_buffer - 1);
        // Done before the check, so the path that is validated is exactly the one returned or
        // shown as refused.
        drop_one_trailing_backslash(entry);
        clear_dialog(screen);
        set_cursor(screen, 1, 0);
        const int result = validate_path(session.machine.dos, entry);
        clear_dialog(screen);
        if (result == path_valid) return entry;
        // Kept for the next pass, because the screen is cleared before the message can be drawn.
        refusal = {result, entry};
    }
}

// Takes the count after the new choice was added. The places fill column by column: the fourth
// name goes to row 21, column 32. A count above 9 has no place and draws nothing.
void show_selected(Screen& screen, int count, const char* name) {
    struct Place {
        int row, col;
    };
    static constexpr Place places[9] = {{21, 14}, {22, 14}, {23, 14}, {21, 32}, {22, 32},
                                        {23, 32}, {21, 50}, {22, 50}, {23, 50}};
    if (count == 1) put_text(screen, 20, 14, "Protocols selected:", screen.attr.heading);
    if (count >= 1 && count <= 9)
        put_text(screen, places[count - 1].row, places[count - 1].col, name, screen.attr.heading);
}

// The letters keep the order of choosing: row 9 and then row 1 give "ia". Quitting before any
// choice returns an empty string.
std::string choose_protocols(Screen& screen) {
    put_text(screen, 6, 18, "Select protocols you want to implement:", screen.attr.heading);
    std::string letters;
    std::array<bool, 10> chosen{};
    for (;;) {
        const int row = run_choice_menu(screen, setup_protocol_rows(), setup_hot_keys, 12, 7, 14);
        if (row == row_all) {
            // Replaces the letters picked so far, so none can appear twice.
            letters = "abcdefghij";
            break;
        }
        if (row == row_quit) break;
        if (row < 1 || row > 10) continue; // Escape: the menu again
        const auto index = static_cast<std::size_t>(row - 1);
        // A protocol chosen before is passed over, which keeps the letters unique and the count in
        // step with the names shown.
        if (chosen[index]) continue;
        chosen[index] = true;
        letters += static_cast<char>('a' + index);
        show_selected(screen, static_cast<int>(letters.size()), setup_protocols[index].shown);
    }
    clear_dialog(screen);
    return letters;
}

// The file could not be written: say so, and that this run goes on with what was entered.
void report_write_failure(Session& session, int error) {
    Screen& screen = session.screen;
    clear_dialog(screen);
    put_text(screen, 10, 12, "Quorel.cfg could not be written: " + dos_error_words(error) + ".",
             screen.attr.normal);
    put_text(screen, 11, 12, "Quorel goes on with these settings for this run only.", screen.attr.normal);
    put_text(screen, 13, 12, "Press any key.", screen.attr.normal);
    session.machine.keyboard.read_key();
    clear_dialog(screen);
}

} // namespace

const std::vector<std::string>& setup_protocol_rows() {
    static const std::vector<std::string> rows = [] {
        std::vector<std::string> r;
        r.push_back(padded("  A)  All protocols listed", 51));
        for (std::size_t i = 0; i < setup_protocols.size(); ++i) {
            // Index 0 of the hot keys is the row for all protocols, so protocol i has key i + 1.
            const char key = setup_hot_keys[i + 1];
            std::string row = "  ";
            row += static_cast<char>(key);
            row += ")  ";
            // Two spaces, the key and three more characters make 6; with 12 and 33 the row comes
            // to 51, the width of the first and last rows.
            row += padded(setup_protocols[i].name, 12);
            row += padded(setup_protocols[i].credit, 33);
            r.push_back(row);
        }
        r.push_back(padded("  Q)  Quit", 51));
        return r;
    }();
    return rows;
}

SetupResult first_run_setup(Session& session) {
    SetupResult result;
    Settings& s = result.entered;
    // The upload path has to be asked first, since the next prompt displays it above its own
    // entry.
    s.upload_path = ask_path(session, 9, [](Screen& screen) {
        put_text(screen, 9, 16, "Enter path for uploads:", static_cast<std::uint8_t>(screen.attr.input - 1));
    });
    s.download_path = ask_path(session, 10, [&s](Screen& screen) {
        const auto prompt = static_cast<std::uint8_t>(screen.attr.input - 1);
        put_text(screen, 9, 19, "Your upload path is:", prompt);
        put_text(screen, 9, 40, s.upload_path, screen.attr.input);
        put_text(screen, 10, 19, "Enter download path:", prompt);
    });
    s.letters = choose_protocols(session.screen);

    const int error = write_config(session.machine.dos, s);
    result.written = error == dos_error::none;
    if (!result.written) report_write_failure(session, error);
    return result;
}

} // namespace quorel
