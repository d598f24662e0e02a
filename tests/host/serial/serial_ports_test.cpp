// SPDX-License-Identifier: MIT
// The UART registers over a real pseudo-terminal pair: what the host presents and that looking
// at the line changes nothing on it.
#include "host/serial/serial_ports.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace quorel {
namespace {

// Drives the emulated UART registers by port address and compares what they return with the
// terminal settings seen through the slave side. The fixture's master is the far end of the line
// and its slave is the device that the ports open a second time. Tests set the speed before
// creating the ports, then read registers at offsets from the base. Snapshots of the settings
// taken before and after show whether any access reached the device.
constexpr std::uint16_t com1 = 0x3F8, com2 = 0x2F8;

class PtyPair : public ::testing::Test {
protected:
    void SetUp() override {
        char name[256] = {};
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        slave_name = name;
        termios raw{};
        ASSERT_EQ(tcgetattr(slave, &raw), 0);
        cfmakeraw(&raw); // no echo and no line editing: the bytes on the line stay as sent
        ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
    }
    void TearDown() override {
        // A descriptor of -1 is one that a test has closed itself; closing its old number again
        // could hit another file.
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    // Changes only the speeds of the current settings, so the raw mode from SetUp is kept.
    void set_speed(speed_t speed) {
        termios t{};
        ASSERT_EQ(tcgetattr(slave, &t), 0);
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
        ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);
    }
    termios settings() {
        termios t{};
        EXPECT_EQ(tcgetattr(slave, &t), 0);
        return t;
    }
    // emplace leaves a key that is already there alone, so a caller's own device names win over
    // these defaults.
    std::unique_ptr<Ports> ports(std::map<std::string, std::string> env = {}) {
        env.emplace("QUOREL_COM1", slave_name);
        env.emplace("QUOREL_COM2", "/nonexistent/quorel-no-such-device");
        return make_serial_ports(env);
    }
    // Puts the divisor latch in, reads both halves and restores the line control value, so later
    // reads of the base see the receive register again. A divisor of 384 comes as low byte 0x80
    // and high byte 0x01.
    static std::uint16_t read_divisor(Ports& p, std::uint16_t base) {
        const std::uint8_t lcr = p.in(base + 3);
        p.out(base + 3, lcr | 0x80);
        const std::uint16_t divisor = static_cast<std::uint16_t>(p.in(base) | p.in(base + 1) << 8);
        p.out(base + 3, lcr);
        return divisor;
    }
    // Compares field by field, since a comparison of the whole structure would include padding
    // bytes.
    static bool same(const termios& a, const termios& b) {
        return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
               a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
               cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
    }
    int master = -1, slave = -1;
    std::string slave_name;
};

TEST_F(PtyPair, BaseAddressesOnlyForDevicesThatOpen) {
    auto p = ports();
    EXPECT_EQ(p->bios_word(0), com1);
    EXPECT_EQ(p->bios_word(2), 0);

    auto none = make_serial_ports({{"QUOREL_COM1", ""}, {"QUOREL_COM2", "/dev/null"}});
    EXPECT_EQ(none->bios_word(0), 0);
    EXPECT_EQ(none->bios_word(2), 0) << "a device that is no terminal has no UART behind it";
}

TEST_F(PtyPair, SecondPortMapsToItsOwnBase) {
    auto p = make_serial_ports({{"QUOREL_COM1", "/nonexistent/x"}, {"QUOREL_COM2", slave_name},
                                {"QUOREL_COM2_CARRIER", "1"}});
    EXPECT_EQ(p->bios_word(0), 0);
    // A missing COM1 does not move COM2 into its place: the first word stays 0 and the second
    // holds COM2's own base.
    EXPECT_EQ(p->bios_word(2), com2);
    EXPECT_EQ(p->in(com2 + 6) & 0x80, 0x80);
}

TEST_F(PtyPair, DivisorLatchFollowsTheLineSpeed) {
    struct Case {
        speed_t speed;
        std::uint16_t divisor;
    };
    // The divisor is 115200 divided by the speed, so 9600 gives 12. For 110 the quotient is
    // 1047.27 and the fraction is dropped.
    const Case cases[] = {{B110, 1047}, {B300, 384}, {B600, 192}, {B1200, 96}, {B2400, 48},
                          {B9600, 12},  {B19200, 6}, {B38400, 3}, {B115200, 1}};
    for (const Case& c : cases) {
        set_speed(c.speed);
        auto p = ports();
        EXPECT_EQ(read_divisor(*p, com1), c.divisor) << "speed code " << c.speed;
    }
}

TEST_F(PtyPair, CarrierFromTheEnvironmentOnAPseudoTerminal) {
    struct Case {
        const char* setting; // nullptr: not set
        std::uint8_t carrier_bit;
    };
    // Only the exact text "1" raises carrier, bit 0x80 of the modem status register; other text
    // counts like no setting.
    const Case cases[] = {{nullptr, 0x00}, {"1", 0x80}, {"0", 0x00}, {"yes", 0x00}};
    for (const Case& c : cases) {
        std::map<std::string, std::string> env;
        if (c.setting) env["QUOREL_COM1_CARRIER"] = c.setting;
        auto p = ports(env);
        EXPECT_EQ(p->in(com1 + 6) & 0x80, c.carrier_bit) << (c.setting ? c.setting : "unset");
    }
}

TEST_F(PtyPair, LineControlIsAShadowThatStartsFromTheFraming) {
    set_speed(B9600);
    auto p = ports();
    EXPECT_EQ(p->in(com1 + 3), 0x03) << "eight bits, no parity, one stop bit, latch out";
    const termios before = settings();
    // The value 0x9A would mean a different framing on a real UART. It must read back in full
    // while the terminal keeps its settings.
    p->out(com1 + 3, 0x80 | 0x1A);
    EXPECT_EQ(p->in(com1 + 3), 0x9A);
    p->out(com1 + 0, 0x01); // a divisor write while the latch is in
    p->out(com1 + 4, 0x00); // a modem control write that would drop DTR and RTS
    // The divisor of 1 written above would stand for 115200; 12 is still the one for 9600.
    EXPECT_EQ(p->in(com1 + 0), 12) << "the divisor still follows the device, not the write";
    EXPECT_TRUE(same(before, settings()));
}

TEST_F(PtyPair, OpeningReadingAndClosingLeaveTheLineAsItWas) {
    set_speed(B2400);
    const termios before = settings();
    ASSERT_EQ(write(master, "abc", 3), 3);
    {
        auto p = ports({{"QUOREL_COM1_CARRIER", "1"}});
        EXPECT_EQ(p->in(com1 + 6) & 0x80, 0x80);
        EXPECT_EQ(read_divisor(*p, com1), 48);
        // read_divisor has taken the latch out again, so this reads the receive register, with
        // three bytes waiting on the line.
        EXPECT_EQ(p->in(com1), 0) << "the receive register never takes bytes off the line";
        EXPECT_TRUE(same(before, settings()));
    }
    EXPECT_TRUE(same(before, settings()));

    // The bytes waiting on the line are still there, and nothing was sent to the other end.
    char buffer[8] = {};
    // Without O_NONBLOCK, a read after the bytes had been lost would hang the test instead of
    // failing it.
    const int flags = fcntl(slave, F_GETFL);
    fcntl(slave, F_SETFL, flags | O_NONBLOCK);
    EXPECT_EQ(read(slave, buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    pollfd other{master, POLLIN, 0};
    EXPECT_EQ(poll(&other, 1, 0), 0);
}

TEST_F(PtyPair, DeviceStaysOpenWhileThePortsLive) {
    auto p = ports();
    // Leaves the ports' descriptor as the only one on the slave side. The master reports a hangup
    // once the last one closes.
    close(slave);
    slave = -1;
    pollfd m{master, POLLIN, 0};
    EXPECT_EQ(poll(&m, 1, 0), 0) << "the line must not hang up while Quorel runs";
    p.reset();
    EXPECT_EQ(poll(&m, 1, 0), 1);
    // poll reports POLLHUP though only POLLIN was asked for.
    EXPECT_NE(m.revents & POLLHUP, 0);
}

} // namespace
} // namespace quorel
