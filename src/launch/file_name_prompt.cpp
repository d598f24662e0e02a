// SPDX-License-Identifier: MIT
#include "launch/file_name_prompt.h"

#include "launch/launch.h"
#include "platform/dos_path.h"
#include "screen/choice_menu.h"
#include "session/paths.h"

#include <new>

namespace quorel {
namespace {

constexpr std::uint8_t hint_attr = video_attr::white_on_blue;
constexpr std::uint8_t label_attr = video_attr::yellow_on_black; // yellow on black

// The order matters: handle_missing_file switches on the position of the chosen item.
const std::vector<std::string> not_found_items = {
    "   Reenter filename   ",
    "     Change paths     ",
    "    Abort transfer    ",
};

// The not-found menu after "File does not exist."; -1 to ask again, 0 to go on with the name.
int handle_missing_file(Session& session, Direction direction) {
    Screen& screen = session.screen;
    print_at(session.kit, 9, 30, current_window(session.kit).colors.text, "File does not exist.");
    const int choice = run_choice_menu(screen, not_found_items, "rca", 3, 10, 27);
    scroll_up(screen, 0, 9, 29, 9, 79, screen.attr.normal);
    switch (choice) {
    case 0: return -1;
    case 1:
        // The typed name is not tried against the new path; the -1 goes up through enter_file_name
        // and ask_file_name, so the name has to be asked for again.
        change_path(session, direction);
        return -1;
    case 2:
        clear_screen(screen, screen.attr.normal);
        end_program(-1);
    default: return 0; // Escape: the typed name stands
    }
}

} // namespace

// Gives 0 once the name is settled and -1 when the caller must ask again. For an upload with
// nothing typed, the file browser supplies the name, and the upload path with it.
int ask_file_name(Session& session, Direction direction, std::string& work, std::vector<std::string>* batch) {
    work.clear();
    if (batch) batch->clear();
    if (direction != Direction::upload) {
        // The result can be dropped, since only the missing-file check, made for uploads alone,
        // yields -1.
        enter_file_name(session, direction, work);
        return 0;
    }
    set_text_attr(session.kit, hint_attr);
    print_at(session.kit, 8, 20, hint_attr, "[ENTER] for list of files");
    // On -1 `work` still holds the rejected name; the next call clears it on entry.
    if (enter_file_name(session, direction, work) == -1) return -1;
    if (!work.empty()) return 0;

    const std::optional<std::vector<std::string>> picked = browse_for_files(session.kit, session.browser);
    if (!picked) end_program(3);
    // The directory's copy is where memory can run out (moving it in cannot fail).
    PickedFile file;
    try {
        // Needs at least one path in the list. The first one becomes the name in `work`, even when
        // several are tagged; the batch then holds it too, and stays empty for a single file.
        file = split_picked_path(picked->front());
        // Tagged files all lie in the directory shown: only their names differ.
        if (batch && picked->size() > 1)
            for (const std::string& path : *picked) batch->push_back(split_picked_path(path).name);
    } catch (const std::bad_alloc&) {
        end_program(0);
    }
    // The name is later joined to the upload path, so the directory it was picked from has to
    // replace the one in the settings.
    session.settings.upload_path = std::move(file.directory);
    work = std::move(file.name);
    return 0;
}

int enter_file_name(Session& session, Direction direction, std::string& work) {
    const bool upload = direction == Direction::upload;
    Screen& screen = session.screen;
    const AttributeSet& attr = screen.attr;
    std::string entry;
    scroll_up(screen, 0, 10, 20, 12, 60, attr.input);
    draw_double_box(screen, 10, 20, 12, 61);
    print_at(session.kit, 11, 23, label_attr, "Enter filename:");
    set_cursor(screen, 11, upload ? 40 : 39);
    // Enter and Escape both end the entry and keep what was typed.
    read_line(screen, entry, static_cast<std::uint8_t>(attr.input - 1), max_file_name);
    // `work` is left untouched, and as ask_file_name cleared it beforehand, an empty `work` tells
    // it that nothing was typed.
    if (entry.empty()) return 0;

    work = entry;
    scroll_up(screen, 0, 10, 20, 12, 61, attr.normal);
    // Only an upload needs a file that already exists; a download name is taken unchecked.
    if (upload && file_is_missing(session, direction, work) == 1) {
        if (handle_missing_file(session, direction) == -1) return -1;
    }
    scroll_up(screen, 0, 10, 20, 12, 60, attr.normal);
    return 0;
}

// Gives 1 when the file cannot be opened under the direction's path, else 0. The test is a real
// open for reading, so any error counts as missing, not just an absent file.
int file_is_missing(Session& session, Direction direction, std::string_view name) {
    const Settings& settings = session.settings;
    const std::string path =
        join_dos_path(direction == Direction::upload ? settings.upload_path : settings.download_path, name);
    Dos& dos = session.machine.dos;
    int handle = -1;
    if (dos.open(path, OpenMode::read, handle) != dos_error::none) return 1;
    // The open served only as a test, so the handle is given back at once.
    dos.close(handle);
    return 0;
}

// Splits at the last backslash, which goes to neither part: "C:\UP\A.TXT" gives "C:\UP" and
// "A.TXT". Without a backslash the directory is empty and the whole text is the name.
PickedFile split_picked_path(std::string_view picked) {
    const auto last = picked.rfind('\\');
    if (last == std::string_view::npos) return {"", std::string(picked)};
    return {std::string(picked.substr(0, last)), std::string(picked.substr(last + 1))};
}

} // namespace quorel
