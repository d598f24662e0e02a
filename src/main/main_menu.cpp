// SPDX-License-Identifier: MIT
#include "main/main_menu.h"

#include "launch/launch.h"
#include "main/banner.h"
#include "main/protocol_menu.h"
#include "main/transfer_complete.h"
#include "session/paths.h"

namespace quorel {

namespace {

// Repeats one pass after another: draw the banner, run the menu, carry out the choice. The chosen
// code is kept in session.menu_code, from which direction_of derives the direction for transfers
// and path changes. Actions return to the loop, which redraws everything, so they may leave the
// screen as they like; the way out is end_program.
const MenuItem main_menu_items[] = {
    {"Download", menu_download},
    {"Upload", menu_upload},
    {"Shell to system", menu_shell},
    {"Change paths", menu_change_paths},
    {"Exit", menu_exit},
    {nullptr, 0},
};

// The button is translated into the matching menu code first, because change_path gets its
// direction from that code. Any other button value changes nothing.
void choose_and_change_path(Session& session) {
    const int button = button_box(session.kit, 10, 19, "Change which path?", {"Download", "Upload path"}, 2);
    if (button == 1) session.menu_code = menu_download;
    if (button == 2) session.menu_code = menu_upload;
    if (button == 1 || button == 2) change_path(session, direction_of(session.menu_code));
}

void transfer(Session& session, Direction direction) {
    show_next_step(session.kit, direction);
    const char letter = choose_protocol(session, direction);
    // Without a protocol letter nothing is launched, and the next pass shows the menu again.
    if (letter == 0) return;
    // The launch is an argument, so the driver's run is over before finish_transfer receives its
    // result.
    finish_transfer(session, direction, letter, launch_protocol(session, direction, letter));
}

} // namespace

std::string command_interpreter(Dos& dos) {
    // COMSPEC is tried before SHELL, and a variable that is set but empty counts as missing.
    for (const char* name : {"COMSPEC", "SHELL"})
        if (auto value = dos.getenv(name); value && !value->empty()) return *value;
    return "/bin/sh";
}

void shell_to_system(Session& session) {
    clear_screen(session.screen, session.screen.attr.normal);
    print_at(session.kit, 0, 0, video_attr::white_on_blue, "Type \"exit\" to return to Quorel.");
    set_cursor(session.screen, 1, 0);
    console_write(session.machine.video, "\r");
    const std::string program = command_interpreter(session.machine.dos);
    const ExecResult result = session.machine.dos.run_shell(program, program);
    // An interpreter that cannot be started says so, on one line, until a key is pressed; then
    // the pass ends and the menu comes back, as after a shell that ran.
    if (!result.ran()) {
        std::string line = result.message.empty() ? program + " could not be started" : result.message;
        const std::string_view tail = " -- press a key.";
        // The message is shortened, not the 16-character tail, so the request for a key stays
        // visible: on 80 columns 64 characters of message remain.
        if (line.size() + tail.size() > screen_cols) line.resize(screen_cols - tail.size());
        print_at(session.kit, 1, 0, video_attr::white_on_blue, line.append(tail));
        session.machine.keyboard.read_key();
    }
}

void run_main_loop(RunState& run) {
    Session& session = run.session;
    Kit& kit = session.kit;
    for (;;) {
        draw_banner(run, true);
        session.menu_code = run_popup_menu(kit, 9, 27, main_menu_items);
        switch (session.menu_code) {
        // No break follows because end_program does not return; otherwise control would run on
        // into the transfer case. The mouse and cursor are put right before leaving, as in the
        // exit case.
        case 0:
            clear_window(kit);
            mouse_off(kit);
            show_cursor(kit);
            end_program(0);
        case menu_download:
        case menu_upload: transfer(session, direction_of(session.menu_code)); break;
        case menu_shell: shell_to_system(session); break;
        case menu_change_paths: choose_and_change_path(session); break;
        case menu_exit:
            clear_screen(session.screen, session.screen.attr.normal);
            mouse_off(kit);
            show_cursor(kit);
            end_program(0);
        default: break; // Left and Right close the menu: a new pass
        }
    }
}

} // namespace quorel
