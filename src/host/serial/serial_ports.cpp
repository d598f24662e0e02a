// SPDX-License-Identifier: MIT
// COM1 and COM2 over Linux serial devices. The registers are read from the device's line state
// and never written through: the line control register is a shadow, so detection cannot change
// the line's speed or framing, and nothing here touches DTR or RTS. Each device stays open for
// the whole run, so no close can drop DTR on a device set to hang up on close, and is locked
// for the run (and so for the drivers Quorel runs on it).
#include "host/serial/serial_ports.h"

#include "host/serial/line_lock.h"
#include "host/serial/line_problem.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace quorel {

namespace {

constexpr std::array<std::uint16_t, 2> standard_bases{0x3F8, 0x2F8};
constexpr unsigned long uart_clock = 115200;

struct SpeedCode {
    speed_t code;
    unsigned long bps;
};

constexpr SpeedCode speed_codes[] = {
    {B50, 50},       {B75, 75},       {B110, 110},       {B134, 134},       {B150, 150},
    {B200, 200},     {B300, 300},     {B600, 600},       {B1200, 1200},     {B1800, 1800},
    {B2400, 2400},   {B4800, 4800},   {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
    {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
};

unsigned long bps_of(speed_t code) {
    for (const SpeedCode& s : speed_codes)
        if (s.code == code) return s.bps;
    return 0;
}

// The line control register as the device's framing would set it, latch off.
std::uint8_t line_control_of(const termios& t) {
    std::uint8_t lcr = 0;
    switch (t.c_cflag & CSIZE) {
    case CS5: lcr = 0; break;
    case CS6: lcr = 1; break;
    case CS7: lcr = 2; break;
    default: lcr = 3; break;
    }
    if (t.c_cflag & CSTOPB) lcr |= 0x04;
    if (t.c_cflag & PARENB) {
        lcr |= 0x08;
        if (!(t.c_cflag & PARODD)) lcr |= 0x10;
    }
    return lcr;
}

struct SerialDevice {
    int fd = -1;
    host::LineLock lock;
    std::uint16_t base = 0;
    std::uint8_t line_control = 0x03;
    std::uint8_t scratch = 0;
    enum class Carrier { from_device, forced_on, forced_off } carrier = Carrier::from_device;
};

class SerialPorts : public HostPorts {
public:
    explicit SerialPorts(const std::map<std::string, std::string>& environment) {
        const std::vector<std::string> lock_dirs = host::lock_directories(environment);
        for (int i = 0; i < 2; ++i) open_device(i, environment, lock_dirs);
    }
    ~SerialPorts() override {
        for (SerialDevice& d : devices_) {
            d.lock.release();
            if (d.fd >= 0) ::close(d.fd);
        }
    }
    SerialPorts(const SerialPorts&) = delete;
    SerialPorts& operator=(const SerialPorts&) = delete;

    std::uint16_t bios_word(int offset) override {
        if (offset == 0) return devices_[0].base;
        if (offset == 2) return devices_[1].base;
        return 0;
    }

    std::uint8_t in(std::uint16_t port) override {
        int reg = 0;
        SerialDevice* d = device_at(port, reg);
        if (!d) return 0xFF; // nothing answers on an unused port address
        const bool latch = (d->line_control & 0x80) != 0;
        if (reg == 0 && latch) last_divisor_read_ = d;
        switch (reg) {
        case 0: return latch ? static_cast<std::uint8_t>(divisor(*d) & 0xFF) : 0; // never take line data
        case 1: return latch ? static_cast<std::uint8_t>(divisor(*d) >> 8) : 0;
        case 2: return 0x01; // no interrupt pending
        case 3: return d->line_control;
        case 4: return modem_control(*d);
        case 5: return 0x60; // transmitter empty
        case 6: return modem_status(*d);
        default: return d->scratch;
        }
    }

    void out(std::uint16_t port, std::uint8_t value) override {
        int reg = 0;
        SerialDevice* d = device_at(port, reg);
        if (!d) return;
        if (reg == 3) d->line_control = value;
        if (reg == 7) d->scratch = value;
        // Divisor, interrupt enable and modem control writes are dropped: the device's
        // settings and its DTR and RTS lines belong to whoever holds the call.
    }

    std::string why_no_carrier() const override { return host::no_line_message(problems_); }

    std::string why_unknown_speed() const override {
        if (!last_divisor_read_) return "";
        const auto index = static_cast<std::size_t>(last_divisor_read_ - devices_.data());
        return host::unknown_speed_message(static_cast<int>(index), problems_[index].device, bps(*last_divisor_read_));
    }

private:
    void open_device(int index, const std::map<std::string, std::string>& environment,
                     const std::vector<std::string>& lock_dirs) {
        const std::string name = "QUOREL_COM" + std::to_string(index + 1);
        auto path = environment.find(name);
        const std::string device = path != environment.end() ? path->second
                                                             : (index == 0 ? "/dev/ttyS0" : "/dev/ttyS1");
        SerialDevice& d = devices_[static_cast<std::size_t>(index)];
        auto carrier = environment.find(name + "_CARRIER");
        if (carrier != environment.end()) {
            if (carrier->second == "1") d.carrier = SerialDevice::Carrier::forced_on;
            if (carrier->second == "0") d.carrier = SerialDevice::Carrier::forced_off;
        }
        host::PortProblem& problem = problems_[static_cast<std::size_t>(index)];
        problem.device = device;
        using Kind = host::PortProblem::Kind;
        if (device.empty()) {
            problem.kind = Kind::absent;
            return;
        }
        if (host::LineLock::file_in_use(device, lock_dirs, problem.owner)) {
            problem.kind = Kind::in_use;
            return;
        }
        const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            problem.error = errno;
            const bool absent = errno == ENOENT || errno == ENODEV || errno == ENXIO || errno == ENOTDIR;
            problem.kind = absent ? Kind::absent : Kind::cannot_open;
            return;
        }
        termios t{};
        if (::tcgetattr(fd, &t) != 0) { // not a terminal device: no UART behind it
            ::close(fd);
            problem.kind = Kind::not_serial;
            return;
        }
        if (d.lock.take(device, fd, lock_dirs, problem.owner) == host::LineLock::Outcome::in_use) {
            ::close(fd);
            problem.kind = Kind::in_use;
            return;
        }
        d.fd = fd;
        d.base = standard_bases[static_cast<std::size_t>(index)];
        d.line_control = line_control_of(t);
    }

    SerialDevice* device_at(std::uint16_t port, int& reg) {
        for (SerialDevice& d : devices_) {
            if (d.fd >= 0 && port >= d.base && port < d.base + 8) {
                reg = port - d.base;
                return &d;
            }
        }
        return nullptr;
    }

    static unsigned long bps(const SerialDevice& d) {
        termios t{};
        if (::tcgetattr(d.fd, &t) != 0) return 0;
        const unsigned long in = bps_of(cfgetispeed(&t));
        return in ? in : bps_of(cfgetospeed(&t)); // input speed 0 means "as output"
    }

    static std::uint16_t divisor(const SerialDevice& d) {
        const unsigned long speed = bps(d);
        return speed ? static_cast<std::uint16_t>(uart_clock / speed) : 0;
    }

    static std::uint8_t modem_control(const SerialDevice& d) {
        int lines = 0;
        if (::ioctl(d.fd, TIOCMGET, &lines) != 0) return 0;
        return static_cast<std::uint8_t>(((lines & TIOCM_DTR) ? 0x01 : 0) | ((lines & TIOCM_RTS) ? 0x02 : 0));
    }

    static std::uint8_t modem_status(const SerialDevice& d) {
        int lines = 0;
        // A device without modem-status lines (a pseudo-terminal) fails here: no carrier.
        const bool known = ::ioctl(d.fd, TIOCMGET, &lines) == 0;
        if (!known) lines = 0;
        std::uint8_t msr = static_cast<std::uint8_t>(((lines & TIOCM_CTS) ? 0x10 : 0) |
                                                     ((lines & TIOCM_DSR) ? 0x20 : 0) |
                                                     ((lines & TIOCM_RNG) ? 0x40 : 0) |
                                                     ((lines & TIOCM_CAR) ? 0x80 : 0));
        if (d.carrier == SerialDevice::Carrier::forced_on) msr |= 0x80;
        if (d.carrier == SerialDevice::Carrier::forced_off) msr &= 0x7F;
        return msr;
    }

    std::array<SerialDevice, 2> devices_{};
    std::array<host::PortProblem, 2> problems_{};
    const SerialDevice* last_divisor_read_ = nullptr;
};

} // namespace

std::unique_ptr<HostPorts> make_serial_ports(const std::map<std::string, std::string>& environment) {
    return std::make_unique<SerialPorts>(environment);
}

} // namespace quorel
