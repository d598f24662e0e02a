// SPDX-License-Identifier: MIT
// Ending the program from anywhere: end_program unwinds to the entry point, which takes the
// common end steps (mouse off, cursor shown, last present, terminal restored) and exits with
// the code's low eight bits.
#pragma once

namespace quorel {

struct ProgramEnd {
    int code;
};

[[noreturn]] inline void end_program(int code) { throw ProgramEnd{code}; }

// The status the system reports for an exit code (-1 is 255).
inline int exit_status(int code) { return code & 0xFF; }

} // namespace quorel
