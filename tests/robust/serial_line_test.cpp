// SPDX-License-Identifier: MIT
// The line during a live call: detecting it (opening the devices, reading every register the
// detection reads, closing them) changes neither the device's termios settings nor its DTR and
// RTS lines, whatever the line was set to.
#include "host/serial/serial_ports.h"
#include "main/line_detect.h"
#include "support/scenario.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace quorel {
namespace {

bool same(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

// Detection as start-up runs it, over the host's ports on `device`, then the ports closed. Its
// lock files go to a directory of the test's own: the system's lock directory names a
// pseudo-terminal by its number alone, and a lock file another program left there for an
// earlier terminal of that number (its process id since taken by a live process) would make
// the line in use.
int detect_over(const std::string& device, LineSettings& line) {
    static const test::TempDir locks;
    auto ports = make_serial_ports({{"QUOREL_COM1", device},
                                    {"QUOREL_COM2", "/nonexistent/quorel-no-device"},
                                    {"QUOREL_COM1_CARRIER", "1"},
                                    {"QUOREL_LOCK_DIR", locks.path().string()}});
    return detect_line(*ports, line);
}

struct LineCase {
    const char* name;
    speed_t speed;
    tcflag_t cflag_on, cflag_off;
    std::uint16_t speed_read; // bits per second detection reports; 0: a speed it does not know
};

class LineSettingsStay : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineSettingsStay, DetectionOnAPseudoTerminal) {
    const LineCase& c = GetParam();
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    termios t{};
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    cfmakeraw(&t);
    t.c_cflag = (t.c_cflag | c.cflag_on) & ~c.cflag_off;
    cfsetispeed(&t, c.speed);
    cfsetospeed(&t, c.speed);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);

    LineSettings line;
    for (int run = 0; run < 3; ++run) { // three start-ups in a row
        const int found = detect_over(name, line);
        if (c.speed_read == 0) {
            EXPECT_EQ(found, line_unknown_speed);
        } else {
            EXPECT_EQ(found, line_found);
            EXPECT_EQ(line.speed, c.speed_read);
        }
        termios after{};
        ASSERT_EQ(tcgetattr(slave, &after), 0);
        EXPECT_TRUE(same(before, after)) << "run " << run;
    }
    close(master);
    close(slave);
}

INSTANTIATE_TEST_SUITE_P(
    Line, LineSettingsStay,
    ::testing::Values(LineCase{"hang_up_on_close_2400_8n1", B2400, HUPCL | CS8, PARENB | CSTOPB, 2400},
                      LineCase{"local_9600_7e1", B9600, CLOCAL | CS7 | PARENB, CSTOPB | HUPCL, 9600},
                      LineCase{"hardware_flow_19200_8n2", B19200, CRTSCTS | CS8 | CSTOPB, PARENB, 0},
                      LineCase{"slow_1200", B1200, CS8 | HUPCL | CLOCAL, 0, 1200},
                      LineCase{"fast_38400", B38400, CS8 | HUPCL | CLOCAL, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A real serial device, where one is present: the modem lines read before and after detection
// are the same. /dev/ttyS0 often exists without a UART behind it (TIOCMGET fails): skipped then.
TEST(RealSerialDevice, DetectionKeepsDtrAndRts) {
    const char* device = std::getenv("QUOREL_TEST_SERIAL");
    if (!device) device = "/dev/ttyS0";
    const int fd = ::open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) GTEST_SKIP() << device << " does not open";
    int lines_before = 0;
    termios before{};
    if (::ioctl(fd, TIOCMGET, &lines_before) != 0 || tcgetattr(fd, &before) != 0) {
        ::close(fd);
        GTEST_SKIP() << device << " has no modem lines to read (no UART behind it)";
    }
    LineSettings line;
    detect_over(device, line);
    int lines_after = 0;
    termios after{};
    ASSERT_EQ(::ioctl(fd, TIOCMGET, &lines_after), 0);
    ASSERT_EQ(tcgetattr(fd, &after), 0);
    ::close(fd);
    EXPECT_EQ(lines_after & (TIOCM_DTR | TIOCM_RTS), lines_before & (TIOCM_DTR | TIOCM_RTS));
    EXPECT_TRUE(same(before, after));
}

} // namespace
} // namespace quorel
