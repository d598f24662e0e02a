// Quorel on Linux: builds the host machine, runs the program on it, and puts the terminal back.
#include "host/host_machine.h"
#include "main/program.h"
#include "platform/program_end.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace quorel;
    HostStart start;
    std::string error;
    std::unique_ptr<HostMachine> host;
    if (host_start_from_process(start, &error)) host = make_host_machine(start, &error);
    if (!host) {
        std::fprintf(stderr, "quorel: %s\n", error.c_str());
        return 1;
    }

    const std::vector<std::string> args(argv + 1, argv + argc);
    Machine machine = host->machine();
    int status = 0;
    int line_refusal = 0;
    try {
        status = run_program(machine, args, &line_refusal);
    } catch (const ProgramEnd& end) {
        status = exit_status(end.code);
    }
    host->finish();
    if (const std::string note = host->note_at_end(line_refusal); !note.empty())
        std::fprintf(stderr, "%s\n", note.c_str());
    return status;
}
