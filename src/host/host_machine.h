// SPDX-License-Identifier: MIT
// The Linux machine: the terminal (screen, keys, mouse, clock, speaker), the file system as DOS
// drives and the serial devices as UARTs, bundled as the Machine the program runs on.
#pragma once

#include "host/serial/serial_ports.h"
#include "host/speaker/host_speaker.h"
#include "host/terminal/host_clock.h"
#include "host/terminal/host_display.h"
#include "host/terminal/host_keyboard.h"
#include "host/terminal/terminal.h"
#include "platform/machine.h"

#include <map>
#include <memory>
#include <string>

namespace quorel {

// What the process brings along: its environment and working directory.
struct HostStart {
    std::map<std::string, std::string> environment;
    std::string working_directory;
};

struct HostMachine {
    Video video;
    host::Terminal terminal{video};
    host::HostKeyboard keyboard{terminal};
    host::HostDisplay display{terminal};
    host::HostClock clock{terminal};
    host::HostSpeaker speaker{terminal.session(), clock};
    std::unique_ptr<Dos> dos;
    std::unique_ptr<HostPorts> ports;

    Machine machine();
    // The speaker silenced, the last present, the terminal as it was found.
    void finish();
    // The one line for standard error after the terminal is put back: why the terminal could
    // not show the screen, or why the line was refused (`line_refusal` -1 no carrier, -2 an
    // unknown speed, as run_program gives it); "" when there is nothing to say.
    std::string note_at_end(int line_refusal) const;
};

// The environment and working directory of this process; false and a reason when the working
// directory cannot be read.
bool host_start_from_process(HostStart& start, std::string* error);

// Builds the machine: drives from QUOREL_DRIVES, serial ports, then the terminal. Nothing, and
// a reason in words, when the drive map is malformed, the working directory lies outside every
// drive or there is no terminal; nothing has been drawn then.
std::unique_ptr<HostMachine> make_host_machine(const HostStart& start, std::string* error);

// Why a terminal of `size` cannot show Quorel, in one line.
std::string terminal_too_small_message(host::TerminalSize size);

} // namespace quorel
