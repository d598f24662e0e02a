// SPDX-License-Identifier: MIT
// Quorel's protocol driver: one program under the names DSZ (ZModem and YModem, over lrzsz)
// and PCKERMIT (Kermit, over C-Kermit), chosen by the name it is run under (any case, with or
// without .com or .exe), as Quorel runs a DOS driver.
#include "contract/safe_text.h"
#include "drivers/lib/driver_run.h"
#include "drivers/lib/drivers.h"
#include "drivers/lib/stop_signals.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace quorel;
    const std::string name = driver_name_of(argc > 0 ? argv[0] : "");
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    take_stop_signals();
    if (name == "DSZ") return run_dsz(args);
    if (name == "PCKERMIT") return run_pckermit(args);
    // The name is whatever the program was run as: shown only made harmless.
    const std::string shown = safe_text(name, encoding_of_locale(), '_');
    std::fprintf(stderr, "quorel driver: run it as DSZ or PCKERMIT, not as %s\n", shown.c_str());
    return 1;
}
