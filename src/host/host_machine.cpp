// SPDX-License-Identifier: MIT
#include "host/host_machine.h"

#include "host/drives/drive_view.h"
#include "host/dos/host_dos.h"
#include "host/process/child_process.h"
#include "host/process/file_copy.h"
#include "host/terminal/terminal_guard.h"
#include "host/serial/line_lock.h"
#include "host/serial/serial_ports.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

// Builds the Linux machine from the process's environment and working directory, and winds it down
// at the end. The start data is gathered first; from it the drives, DOS, the serial ports and the
// terminal are set up in that order, and a step that reports failure ends the building with a
// reason. Once the terminal is up, a handler is registered for an ending by signal.
extern char** environ;

namespace quorel {

namespace {

// A signal that ends Quorel ends the driver or shell that has the terminal, removes the copy
// the browser was writing, then gives up the line's lock files.
void on_ending() noexcept {
    end_running_child();
    remove_partial_copy_now();
    host::release_line_locks_now();
}

} // namespace

// Dereferences `dos` and `ports`, so both must have been set before this is called.
Machine HostMachine::machine() { return Machine{video, keyboard, display, *dos, *ports, clock, speaker}; }

void HostMachine::finish() {
    // The speaker was built on the terminal's session, so it is silenced while the terminal is
    // still held.
    speaker.quiet();
    terminal.finish();
}

bool host_start_from_process(HostStart& start, std::string* error) {
    start.environment.clear();
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (!equals) continue;
        // The split is at the first equals sign, so "A=b=c" gives "A" the value "b=c". For a name
        // that occurs twice, emplace keeps the first value.
        start.environment.emplace(std::string(*entry, static_cast<std::size_t>(equals - *entry)), std::string(equals + 1));
    }
    std::string directory(4096, '\0');
    while (!::getcwd(directory.data(), directory.size())) {
        if (errno != ERANGE) {
            if (error) *error = std::string("the working directory cannot be read: ") + std::strerror(errno);
            return false;
        }
        // ERANGE only means the buffer is too short: it grows from 4096 to 8192 bytes and so on
        // until the path fits.
        directory.resize(directory.size() * 2);
    }
    // The string still has the buffer's full length; it is cut at the NUL getcwd wrote.
    directory.resize(std::strlen(directory.c_str()));
    start.working_directory = directory;
    return true;
}

std::unique_ptr<HostMachine> make_host_machine(const HostStart& start, std::string* error) {
    auto fail = [error](std::string reason) -> std::unique_ptr<HostMachine> {
        if (error) *error = std::move(reason);
        return nullptr;
    };
    auto drives_value = start.environment.find("QUOREL_DRIVES");
    // An unset variable reaches the parser as an empty text, just as one set to nothing does.
    const std::string map_text = drives_value == start.environment.end() ? std::string() : drives_value->second;
    std::string reason;
    auto drives = parse_drive_map(map_text, &reason);
    if (!drives) return fail(reason.empty() ? "QUOREL_DRIVES=\"" + map_text + "\" is not a drive map" : reason);

    // The members are built on one another, so the machine is made in place on the heap and only
    // its pointer is handed on.
    auto host = std::make_unique<HostMachine>();
    DosConfig config;
    config.drives = *drives;
    config.working_directory = start.working_directory;
    config.environment = start.environment;
    host->dos = make_host_dos(host->video, host->keyboard, host->display, std::move(config), &reason);
    if (!host->dos) {
        // A reason given by make_host_dos goes first; this wording fills in when it left none.
        if (reason.empty()) reason = "the working directory " + start.working_directory + " lies outside every drive";
        return fail(reason);
    }
    host->ports = make_serial_ports(start.environment);
    if (!host->terminal.start(start.environment, &reason)) return fail(reason);
    host::guard::set_on_ending(on_ending);
    return host;
}

std::string HostMachine::note_at_end(int line_refusal) const {
    // The terminal's troubles come before a line refusal, so at most one reason is reported.
    if (!terminal.cannot_show().empty()) return terminal.cannot_show();
    if (terminal.too_small_at_start()) return terminal_too_small_message(terminal.size_at_start());
    if (line_refusal == -1) return ports->why_no_carrier();
    if (line_refusal == -2) return ports->why_unknown_speed();
    return "";
}

std::string terminal_too_small_message(host::TerminalSize size) {
    return "quorel: the terminal is " + std::to_string(size.cols) + " x " + std::to_string(size.rows) +
           "; Quorel needs at least 80 x 25";
}

} // namespace quorel
