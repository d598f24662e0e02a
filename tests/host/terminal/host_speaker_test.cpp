// SPDX-License-Identifier: MIT
#include "host/speaker/host_speaker.h"
#include "pty_child.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorel::host {
namespace {

using namespace quorel::host::test;

class SteppedClock : public Clock {
public:
    std::uint64_t now_ms() override { return now; }
    void sleep_ms(int ms) override { now += static_cast<std::uint64_t>(ms); }
    std::uint64_t now = 10'000;
};

// On a terminal that is not a Linux console, tones become the bell, at most one a second, and
// error beeps ring at most once in 100 ms (a flood of refused keys is one bell, not thousands).
TEST(HostSpeakerOnATerminal, TonesRingTheBellAtMostOnceASecond) {
    termios before{};
    const Outcome outcome = run_child(
        [](TtySession& session) {
            SteppedClock clock;
            HostSpeaker speaker(session, clock);
            if (speaker.on_console()) _exit(95);
            // A sweep of 55 ms tones over 3 seconds: bells at 0, 1.045 and 2.09 seconds.
            for (int step = 0; step < 55; ++step) {
                speaker.tone(100 + step);
                clock.sleep_ms(55);
                speaker.quiet();
            }
            session.write("|");
            speaker.beep();
            speaker.beep(); // at once: no second bell
            clock.sleep_ms(99);
            speaker.beep(); // still within the 100 ms
            clock.sleep_ms(1);
            speaker.beep();
            session.restore();
        },
        before);
    ASSERT_TRUE(WIFEXITED(outcome.status));
    ASSERT_EQ(WEXITSTATUS(outcome.status), 0);
    const std::string& out = outcome.output;
    const std::size_t mark = out.find('|');
    ASSERT_NE(mark, std::string::npos);
    EXPECT_EQ(std::count(out.begin(), out.begin() + static_cast<long>(mark), '\a'), 3);
    EXPECT_EQ(std::count(out.begin() + static_cast<long>(mark), out.end(), '\a'), 2);
}

} // namespace
} // namespace quorel::host
