// SPDX-License-Identifier: MIT
#include "main/local_mode.h"

#include "screen/choice_menu.h"

namespace quorel {

namespace {

// Fills in the line settings and paths from two menus and the current directory, in place of
// detection and the settings file. Either menu left without a valid row ends the program here, so
// ask_local_line returns only with all of them set.
[[noreturn]] void leave_without_choice(Session& session) {
    clear_screen(session.screen, session.screen.attr.normal);
    end_program(0);
}

} // namespace

void ask_local_line(Session& session) {
    static const std::vector<std::string> speeds{"       9600      ", "      19200      ",
                                                 "      38400      "};
    static constexpr std::uint16_t speed_values[] = {9600, 19200, 38400};
    static const std::vector<std::string> ports{"       1        ", "       2        "};

    const int speed = run_choice_menu(session.screen, speeds, "913", 3, 5, 5);
    // The check must come before the lookup, because a row outside 0 to 2 would index past
    // speed_values.
    if (speed < 0 || speed > 2) leave_without_choice(session);
    session.line.speed = speed_values[speed];

    const int port = run_choice_menu(session.screen, ports, "12", 2, 5, 5);
    if (port < 0 || port > 1) leave_without_choice(session);
    session.line.port = static_cast<std::int16_t>(port + 1);

    const std::string here = session.machine.dos.getcwd();
    session.settings.upload_path = here;
    session.settings.download_path = here;
}

} // namespace quorel
