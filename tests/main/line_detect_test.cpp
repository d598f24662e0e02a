// SPDX-License-Identifier: MIT
// Carrier and line-speed detection on the simulated UARTs.
#include "main/line_detect.h"

#include "support/test_machine.h"

#include <gtest/gtest.h>

namespace quorel {
namespace {

using test::SimulatedPorts;
using Access = SimulatedPorts::Access;

// Runs detect_line() on two simulated UARTs and checks its result, the port and speed it stores,
// and the registers it touches. The line is looked for on COM1 first and on COM2 only if COM1 has
// no carrier; the speed is then read from the divisor behind the latch bit. The table covers the
// outcomes, and the tests after it pin the order of accesses and the state in which the latch is
// left.
struct Port {
    bool present = true;
    bool carrier = false;
    // The speed is 115200 / divisor, so the default 12 means 9600 bps.
    std::uint16_t divisor = 12;
};

struct DetectCase {
    const char* name;
    Port com1, com2;
    // 0 when port and speed are found, -1 without a carrier, -2 when the port is found but its
    // speed is unknown.
    int result;
    int port_index;
    std::uint16_t speed; // what LineSettings.speed holds afterwards (it starts at 1234)
};

// Only the low divisor byte decides. 384 is 0x180, so 128 is read, and whatever is above 100
// counts as 300 bps; 1047 is 0x417, so 23 is read, which matches no speed. With -2 the port index
// is set but the speed keeps its old value.
const DetectCase detect_cases[] = {
    {"carrier on both: COM1 wins", {true, true, 48}, {true, true, 12}, 0, 0, 2400},
    {"carrier on COM2 only", {true, false, 48}, {true, true, 12}, 0, 1, 9600},
    {"COM1 absent, carrier on COM2", {false, true, 48}, {true, true, 96}, 0, 1, 1200},
    {"4800 bps", {true, true, 24}, {}, 0, 0, 4800},
    {"300 bps (divisor 384, low byte 128)", {true, true, 384}, {}, 0, 0, 300},
    {"low byte 101 counts as 300", {true, true, 101}, {}, 0, 0, 300},
    {"low byte 100 is unknown", {true, true, 100}, {}, -2, 0, 1234},
    {"600 bps reads as 300", {true, true, 192}, {}, 0, 0, 300},
    {"19200 bps is unknown", {true, true, 6}, {}, -2, 0, 1234},
    {"38400 bps is unknown", {true, true, 3}, {}, -2, 0, 1234},
    {"110 bps (divisor 1047, low byte 23) is unknown", {true, true, 1047}, {}, -2, 0, 1234},
    {"unknown speed on COM2", {true, false, 12}, {true, true, 3}, -2, 1, 1234},
    {"no carrier anywhere", {true, false, 12}, {true, false, 12}, -1, -1, 1234},
    {"no ports at all", {false, true, 12}, {false, true, 12}, -1, -1, 1234},
};

TEST(DetectLine, TableOfLines) {
    for (const DetectCase& c : detect_cases) {
        SimulatedPorts ports;
        const Port* setup[2] = {&c.com1, &c.com2};
        for (int i = 0; i < 2; ++i) {
            // A base of 0 marks a port as absent. Its carrier may still be on in the table, which
            // shows that an absent port is passed over whatever its status would say.
            ports.uart[i].base = setup[i]->present ? ports.uart[i].base : 0;
            ports.uart[i].carrier = setup[i]->carrier;
            ports.uart[i].divisor = setup[i]->divisor;
        }
        LineSettings line;
        line.speed = 1234;
        EXPECT_EQ(detect_line(ports, line), c.result) << c.name;
        EXPECT_EQ(line.port, c.port_index) << c.name;
        EXPECT_EQ(line.speed, c.speed) << c.name;
        // Bit 0x80 switches the first two registers from data to divisor; left on, later reads and
        // writes of data would go to the divisor.
        EXPECT_EQ(ports.uart[0].line_control & 0x80, 0) << c.name << ": latch left in on COM1";
        EXPECT_EQ(ports.uart[1].line_control & 0x80, 0) << c.name << ": latch left in on COM2";
    }
}

TEST(DetectLine, TraceOfTheRegisterAccessesOnCom2) {
    SimulatedPorts ports;
    ports.uart[1].carrier = true;
    ports.uart[1].divisor = 48;
    // Bits other than the latch are set on purpose: 0x1B | 0x80 = 0x9B going in, and clearing 0x80
    // gives 0x1B again.
    ports.uart[1].line_control = 0x1B;
    LineSettings line;
    ASSERT_EQ(detect_line(ports, line), 0);
    const std::vector<Access> expected{
        {'b', 0, 0x3F8},     {'i', 0x3FE, 0x00},  // COM1: no carrier
        {'b', 2, 0x2F8},     {'i', 0x2FE, 0x80},  // COM2: carrier
        {'b', 2, 0x2F8},                          // its base again
        {'i', 0x2FB, 0x1B},  {'o', 0x2FB, 0x9B},  // latch in
        {'i', 0x2F8, 48},                         // low divisor byte only
        {'i', 0x2FB, 0x9B},  {'o', 0x2FB, 0x1B},  // latch out, other bits kept
    };
    EXPECT_EQ(ports.trace, expected);
    EXPECT_EQ(line.speed, 2400);
}

// Both lines have a carrier, so a scan that went on after COM1 would show up as a base lookup at
// offset 2 or an access to 0x2F8 to 0x2FF.
TEST(DetectLine, CarrierOnCom1NeverLooksAtCom2) {
    SimulatedPorts ports;
    ports.uart[0].carrier = true;
    ports.uart[1].carrier = true;
    LineSettings line;
    detect_line(ports, line);
    for (const Access& a : ports.trace) {
        EXPECT_FALSE(a.kind == 'b' && a.where == 2);
        EXPECT_FALSE(a.kind != 'b' && a.where >= 0x2F8 && a.where < 0x300);
    }
}

TEST(DetectLine, NoCarrierWritesNothing) {
    SimulatedPorts ports;
    LineSettings line;
    EXPECT_EQ(detect_line(ports, line), -1);
    // The whole trace is compared and has no 'o' entry, so without a carrier the line control
    // registers stay untouched.
    const std::vector<Access> expected{{'b', 0, 0x3F8}, {'i', 0x3FE, 0}, {'b', 2, 0x2F8}, {'i', 0x2FE, 0}};
    EXPECT_EQ(ports.trace, expected);
}

// The latch bit is cleared, not put back as it was found: 0x83 ends as 0x03.
TEST(DetectLine, LatchAlreadyInIsSwitchedOutAfterwards) {
    SimulatedPorts ports;
    ports.uart[0].carrier = true;
    ports.uart[0].line_control = 0x83;
    ports.uart[0].divisor = 12;
    LineSettings line;
    EXPECT_EQ(detect_line(ports, line), 0);
    EXPECT_EQ(ports.uart[0].line_control, 0x03);
}

} // namespace
} // namespace quorel
