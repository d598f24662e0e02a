// SPDX-License-Identifier: MIT
// Quorel on Linux: builds the host machine, runs the program on it, and puts the terminal back.
#include "host/host_machine.h"
#include "main/program.h"
#include "platform/program_end.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifndef QUOREL_VERSION
// Answers a lone help or version request first; otherwise it gathers the start settings, makes the
// host from them and runs the program on the host's machine. A failure before the host exists
// gives a message and status 1. Once it exists, a normal return and a thrown ProgramEnd both lead
// to the same finish call, the closing note and the exit status.
#define QUOREL_VERSION "5.0"
#endif

namespace {

// Fits an 80x24 terminal.
constexpr const char* usage_text =
    "usage: quorel [ARGUMENT]\n"
    "One file transfer over a serial line that is already connected, by a driver.\n"
    "\n"
    "  quorel             needs a carrier on COM1 or COM2 at 300 to 9600 bps\n"
    "  quorel d           local mode (any argument starting with d or D): asks for\n"
    "                     the speed (9600, 19200, 38400) and the port\n"
    "  quorel x           any other single argument: the line as it is, at any speed\n"
    "  quorel --help|-h   this text;  quorel --version: the version\n"
    "\n"
    "Environment:\n"
    "  QUOREL_DRIVES         DOS drives, e.g. C=/;D=/srv/files (default C=/)\n"
    "  QUOREL_COM1, QUOREL_COM2   serial devices (default /dev/ttyS0, /dev/ttyS1)\n"
    "  QUOREL_COM1_CARRIER, QUOREL_COM2_CARRIER   1: carrier taken as up, 0: down\n"
    "  QUOREL_BOARD          the board named on the launch screen\n"
    "  DSZLOG                the drivers append each file's result to this file\n"
    "  COMSPEC, SHELL        the command interpreter of Shell to system\n"
    "  NO_COLOR              monochrome screen\n"
    "  QUOREL_SILENT_SECONDS  for the drivers: how long a silent line may last (60)\n"
    "  QUOREL_LOCK_DIR, QUOREL_DRIVER_DIR   lock files, installed drivers\n"
    "\n"
    "Keys: arrows, Home, End, PgUp, PgDn, Enter, Esc and the highlighted letters.\n"
    "File browser: / or keypad + opens the menu bar, Alt+letter an entry. Ctrl-C\n"
    "there ends Quorel (1) only as the tree is read (Refresh!); elsewhere at once.\n"
    "Manual: man quorel, man quorel-drivers (source tree: man -l doc/quorel.1)\n";

// The single arguments that answer at once, before anything of the terminal or the working
// directory is touched. Every other command line keeps its meaning for the program.
bool answered_at_once(int argc, char** argv) {
    // With a second argument, as in "quorel --help x", nothing is answered here and the program
    // gets both.
    if (argc != 2) return false;
    const char* argument = argv[1];
    if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
        std::fputs(usage_text, stdout);
        return true;
    }
    if (std::strcmp(argument, "--version") == 0) {
        std::puts("quorel " QUOREL_VERSION);
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quorel;
    // Standard output may be buffered, so a failed write can show up only at the flush. Checking
    // the flush and the error flag turns such a failure into status 1.
    if (answered_at_once(argc, argv)) return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;

    HostStart start;
    std::string error;
    std::unique_ptr<HostMachine> host;
    // Both steps are given the same error string, and a failed first step leaves the host null, so
    // the one test below serves both.
    if (host_start_from_process(start, &error)) host = make_host_machine(start, &error);
    if (!host) {
        std::fprintf(stderr, "quorel: %s\n", error.c_str());
        return 1;
    }

    const std::vector<std::string> args(argv + 1, argv + argc);
    // Machine holds only references, so the host must outlive every use of it.
    Machine machine = host->machine();
    int status = 0;
    // Declared outside the try block so that a value stored through the pointer is still there
    // after ProgramEnd has unwound run_program.
    int line_refusal = 0;
    try {
        status = run_program(machine, args, &line_refusal);
    } catch (const ProgramEnd& end) {
        status = exit_status(end.code);
    }
    // Runs before the note is printed, so nothing it does to the terminal can follow the note.
    host->finish();
    if (const std::string note = host->note_at_end(line_refusal); !note.empty())
        std::fprintf(stderr, "%s\n", note.c_str());
    return status;
}
