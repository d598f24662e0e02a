// SPDX-License-Identifier: MIT
#include "browser/file_commands.h"

#include "platform/dos_path.h"

#include <string>

namespace quorel {
namespace {

// Console output as DOS writes a text-mode stream: each line feed starts its line at column 0.
void write_console(Video& video, std::string_view text) {
    // The one-character view points at the loop's own copy of the character, so it holds only for
    // this call.
    for (char c : text) console_write(video, c == '\n' ? std::string_view("\r\n") : std::string_view(&c, 1));
}

std::string file_path(std::string_view directory, const FileEntry& entry) {
    return join_dos_path(directory, entry.name);
}

} // namespace

// With `keep_output` the output screen stays current, so the next call skips the swap. copy_files
// and delete_files rely on this to run the command and the pause as two calls on one screen.
void run_command(Kit& kit, Dos& dos, BrowserState& state, std::string_view command, AfterCommand after) {
    Video& video = kit.machine.video;
    // Testing for a value above 0 keeps window 0 from passing as the output screen before one has
    // been made.
    const bool output_current = state.output_screen > 0 && kit.current == state.output_screen;
    if (!output_current) {
        // Recorded only when coming from another window. The second call of a pair would otherwise
        // store the output screen itself, and the way back would be lost.
        state.saved_window = kit.current;
        save_under(kit, 0);
    }
    if (state.output_screen <= 0) {
        state.output_screen = create_window(kit, 0, 0, screen_rows - 1, screen_cols - 1);
        set_window_style(kit, state.output_screen, 0);
        select_window(kit, state.output_screen);
        clear_window(kit);
        move_cursor(kit, 0, 0);
    } else if (!output_current) {
        select_window(kit, state.output_screen);
        restore_under(kit, state.output_screen);
        // The console goes on where the last command's output ended.
        const Window& window = current_window(kit);
        move_cursor(kit, window.cursor_row, window.cursor_col);
    }
    if (!command.empty()) {
        write_console(video, "\n");
        write_console(video, command);
        write_console(video, "\n");
        dos.run_command(command);
    }
    if (after.pause) {
        write_console(video, "\nPress a key to continue...");
        get_key(kit);
        write_console(video, "\n");
    }
    // The place the console reached goes into the window's cursor, which a later call reads to
    // carry on from there.
    move_cursor(kit, video.cursor_row, video.cursor_col);
    if (!after.keep_output) {
        // The output must be saved before window 0 is restored over it, or its history would be
        // gone.
        save_under(kit, state.output_screen);
        restore_under(kit, 0);
        select_window(kit, state.saved_window);
    }
}

void copy_files(Kit& kit, Dos& dos, BrowserState& state, std::string_view directory, const FileEntry& entry) {
    std::string destination;
    // Escape returns before the output screen is brought up.
    if (input_box(kit, -1, -1, "Copy to?", destination, 40) == key::escape) return;
    run_command(kit, dos, state, "copy " + file_path(directory, entry) + " " + destination, {.keep_output = true});
    // The empty command only waits for a key; without `keep_output` this call also returns to the
    // saved window.
    run_command(kit, dos, state, "", {.pause = true});
}

void delete_files(Kit& kit, Dos& dos, BrowserState& state, std::string_view directory, const FileEntry& entry) {
    if (yes_no_box(kit, -1, -1, "Delete Selected Files?", 2) != 2) return;
    run_command(kit, dos, state, "del " + file_path(directory, entry), {.keep_output = true});
    run_command(kit, dos, state, "", {.pause = true});
}

void toggle_attribute(Dos& dos, std::string_view directory, FileEntry& entry, std::uint8_t bits) {
    // One set bit is enough to clear them all: with bits 06h, attribute 22h becomes 20h, and the
    // next toggle gives 26h, not 22h again.
    if (entry.attribute & bits) {
        entry.attribute = static_cast<std::uint8_t>(entry.attribute & ~bits);
    } else {
        entry.attribute = static_cast<std::uint8_t>(entry.attribute | bits);
    }
    dos.set_attributes(file_path(directory, entry), entry.attribute);
}

} // namespace quorel
