// SPDX-License-Identifier: MIT
#include "main/program.h"

#include "main/main_menu.h"
#include "main/startup.h"

namespace quorel {

int run_program(Machine& machine, const std::vector<std::string>& args, int* line_refusal) {
    RunState run(machine);
    run.args = args;
    int code = 0;
    try {
        start_up(run);
        run_main_loop(run);
    } catch (const ProgramEnd& end) {
        code = end.code;
    }
    // Every way out leaves the mouse off and the cursor shown, whatever the screen holds.
    if (run.session.kit.mouse) mouse_off(run.session.kit);
    show_cursor(run.session.kit);
    if (line_refusal) *line_refusal = run.line_refusal;
    return exit_status(code);
}

} // namespace quorel
