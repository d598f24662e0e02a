// SPDX-License-Identifier: MIT
#include "drivers/lib/serial_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>

namespace quorel {

namespace {

// Pairs the termios constant with its plain number, since the constants need not equal the speeds
// they stand for.
struct SpeedName {
    speed_t speed;
    unsigned long bps;
};

// Searched in both directions by bps_of and speed_of. B0 is left out because setting it hangs up
// the line, so speed_of(0) finds nothing.
constexpr SpeedName speeds[] = {
    {B50, 50},         {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
    {B200, 200},       {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
    {B2400, 2400},     {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
    {B57600, 57600},   {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B500000, 500000},
    {B576000, 576000}, {B921600, 921600}, {B1000000, 1000000},
};

// Pseudo-terminal slaves have the major numbers 136 to 143.
bool is_pseudo_terminal(const struct stat& info) {
    const unsigned major_number = major(info.st_rdev);
    return major_number >= 136 && major_number <= 143;
}

} // namespace

std::optional<std::string> serial_device(std::string_view port) {
    const char* variable = port == "1" ? "QUOREL_COM1" : port == "2" ? "QUOREL_COM2" : nullptr;
    if (!variable) return std::nullopt;
    // A variable that is set but empty counts as unset, and the default device is used.
    const char* value = std::getenv(variable);
    if (value && *value) return std::string(value);
    return std::string(port == "1" ? "/dev/ttyS0" : "/dev/ttyS1");
}

unsigned long bps_of(speed_t speed) {
    for (const auto& entry : speeds)
        if (entry.speed == speed) return entry.bps;
    // Zero also makes open_line treat a line at an unlisted speed as different from whatever
    // nonzero speed was asked for.
    return 0;
}

std::optional<speed_t> speed_of(unsigned long bps) {
    for (const auto& entry : speeds)
        if (entry.bps == bps) return entry.speed;
    return std::nullopt;
}

std::optional<SerialLine> open_line(const std::string& device, unsigned long speed, DriverReport& report) {
    struct stat info;
    // Checked before the open, so a wrong path is refused without being opened.
    if (::stat(device.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) {
        report.fail(device + " is not a serial device");
        return std::nullopt;
    }
    // Without waiting for a carrier; the tools then read and write it as usual.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        report.fail("cannot open the serial device " + device);
        return std::nullopt;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    SerialLine line;
    line.fd = fd;
    // This looks at the opened descriptor and not at the path again, so the answer belongs to the
    // device in use.
    line.pseudo_terminal = ::fstat(fd, &info) == 0 && is_pseudo_terminal(info);
    termios settings;
    const bool readable = ::tcgetattr(fd, &settings) == 0;
    // Only the output speed is compared. Unreadable settings count as 0, which sends a nonzero
    // request into the branch that refuses them.
    const unsigned long current = readable ? bps_of(cfgetospeed(&settings)) : 0;
    line.speed = speed;
    // Nothing is set here. If the speed could not be read or is not in the table, the line is
    // reported at 0 bps.
    if (speed == 0) {
        line.speed = current;
        report.say("speed 0: the line keeps its own speed, " + std::to_string(current) + " bps");
    } else if (current != speed) {
        const auto wanted = speed_of(speed);
        // The order matters: settings that were not read must not be changed and written back, and
        // the wanted speed is looked into only once it is known to exist. A line at 9600 asked for
        // 9600 never gets here and is left untouched.
        if (!readable || !wanted || cfsetispeed(&settings, *wanted) != 0 || cfsetospeed(&settings, *wanted) != 0 ||
            ::tcsetattr(fd, TCSANOW, &settings) != 0) {
            report.fail("cannot set " + device + " to " + std::to_string(speed) + " bps");
            ::close(fd);
            return std::nullopt;
        }
    }
    // Taken at the speed the line now runs at, so that putting them back keeps that speed.
    line.have_settings = ::tcgetattr(fd, &line.settings) == 0;
    return line;
}

void make_raw(const SerialLine& line) {
    termios raw;
    // The change is made on a fresh copy and line.settings is not touched, so restore_line can
    // still undo it.
    if (::tcgetattr(line.fd, &raw) != 0) return;
    // As "stty raw -echo": the speed and the character size stay as they are.
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL |
                                          IXON | IXOFF | IUCLC | IXANY | IMAXBEL);
    // Output processing would turn a newline into CR LF on the way out and so damage binary data.
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // Without this a received byte 3 could act as Ctrl-C, and input would be held back until a
    // line was complete.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | XCASE | ECHO);
    // A read waits for at least one byte and then returns what is there, with no timer. The pump
    // in run_tool reads only after poll and relies on this.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(line.fd, TCSANOW, &raw);
}

void restore_line(const SerialLine& line) {
    // Without saved settings the structure is only zeros, and writing those would set speed 0.
    if (line.have_settings) ::tcsetattr(line.fd, TCSANOW, &line.settings);
}

} // namespace quorel
