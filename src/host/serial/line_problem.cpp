// SPDX-License-Identifier: MIT
#include "host/serial/line_problem.h"

#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorel::host {
namespace {

// `index` counts from 0, so 0 gives COM1 and 1 gives COM2.
std::string port_name(int index) { return "COM" + std::to_string(index + 1); }

// A gid without a group entry is given as its number, so the hint still names something.
std::string group_name(gid_t gid) {
    if (const group* g = ::getgrgid(gid)) return g->gr_name;
    return std::to_string(gid);
}

std::string user_name() {
    if (const passwd* p = ::getpwuid(::getuid())) return p->pw_name;
    // Without a passwd entry the literal text stays in the suggested command, where the user's
    // shell expands it.
    return "$USER";
}

// What to do about "permission denied": join the device's group, when its group may use it.
std::string permission_hint(const std::string& device) {
    struct stat st {};
    // When the device cannot be examined, the message ends after the system's error text.
    if (::stat(device.c_str(), &st) != 0) return "";
    const std::string group = group_name(st.st_gid);
    // Both bits are needed because the port is opened O_RDWR: mode 0660 gives the advice to join,
    // 0640 does not.
    if ((st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP))
        return "; to use it, join its group " + group + " (sudo adduser " + user_name() + " " + group +
               ") and log in again";
    return "; neither you nor its group " + group + " may open it";
}

std::string problem_message(int index, const PortProblem& p) {
    const std::string what = "quorel: " + p.device + " (" + port_name(index) + ")";
    switch (p.kind) {
    case PortProblem::Kind::cannot_open:
        // Only EACCES gets the hint, since group membership would not cure other errors.
        return what + " cannot be opened: " + std::strerror(p.error) + (p.error == EACCES ? permission_hint(p.device) : "");
    case PortProblem::Kind::not_serial: return what + " is not a serial device";
    case PortProblem::Kind::in_use:
        // Without a positive pid the owner is unknown, and the general wording below is used.
        if (p.owner.pid > 0)
            return what + " is in use by process " + std::to_string(p.owner.pid) +
                   (p.owner.name.empty() ? "" : " (" + p.owner.name + ")");
        return what + " is in use by another program";
    default: return "";
    }
}

std::string tried(int index, const PortProblem& p) {
    // An empty device was never opened, so `error` is still 0 and its text would mislead; the
    // variable is named instead.
    if (p.device.empty()) return "QUOREL_COM" + std::to_string(index + 1) + " is empty";
    return p.device + " (" + std::strerror(p.error) + ")";
}

} // namespace

std::string no_line_message(const std::array<PortProblem, 2>& ports) {
    for (int i = 0; i < 2; ++i) {
        const PortProblem& p = ports[static_cast<std::size_t>(i)];
        // An absent COM1 does not hide a COM2 that is in use: the loop passes over it and reports
        // COM2.
        if (p.kind != PortProblem::Kind::none && p.kind != PortProblem::Kind::absent) return problem_message(i, p);
    }
    // One absent port beside one that opened gives "", since a usable device exists.
    if (ports[0].kind == PortProblem::Kind::absent && ports[1].kind == PortProblem::Kind::absent)
        return "quorel: no serial device for COM1 or COM2: tried " + tried(0, ports[0]) + " and " + tried(1, ports[1]) +
               "; set QUOREL_COM1 or QUOREL_COM2 to the device of the line";
    return "";
}

std::string unknown_speed_message(int index, const std::string& device, unsigned long bps) {
    // 19200 reads "at 19200 bps"; 0 means no figure could be had.
    const std::string speed = bps ? "at " + std::to_string(bps) + " bps" : "at an unusual speed";
    return "quorel: the carrier is up on " + device + " (" + port_name(index) + ") " + speed +
           ", a speed Quorel does not detect (300 to 9600 bps); 'quorel x' uses the line at its own speed";
}

} // namespace quorel::host
