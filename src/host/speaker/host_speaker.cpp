// SPDX-License-Identifier: MIT
#include "host/speaker/host_speaker.h"

#include "host/terminal/terminal_guard.h"

#include <sys/ioctl.h>

#if __has_include(<linux/kd.h>)
#include <linux/kd.h>
#endif

namespace quorel::host {
namespace {

constexpr std::uint64_t bell_interval_ms = 1000;
// Error beeps closer together than this ring once: a paste of a million refused characters
// must not become a million bells.
constexpr std::uint64_t beep_interval_ms = 100;
constexpr long timer_hertz = 1193180; // the PC's timer input clock

bool is_linux_console(int fd) {
#ifdef KDGKBTYPE
    char type = 0;
    return fd >= 0 && ioctl(fd, KDGKBTYPE, &type) == 0;
#else
    (void)fd;
    return false;
#endif
}

} // namespace

HostSpeaker::HostSpeaker(TtySession& tty, Clock& clock) : tty_(tty), clock_(clock) {}

bool HostSpeaker::on_console() {
    if (!console_) {
        console_ = is_linux_console(tty_.fd());
        // A tone left sounding would outlive the program on a console.
        if (*console_) guard::push_sound_off();
    }
    return *console_;
}

void HostSpeaker::tone(int hertz) {
    if (hertz <= 0) return quiet();
#ifdef KIOCSOUND
    if (on_console()) {
        ioctl(tty_.fd(), KIOCSOUND, timer_hertz / hertz);
        return;
    }
#endif
    // A terminal has only its bell: at most one a second, however fast the tones change.
    ring_bell(last_bell_ms_, bell_interval_ms);
}

void HostSpeaker::quiet() {
#ifdef KIOCSOUND
    if (on_console()) ioctl(tty_.fd(), KIOCSOUND, 0);
#endif
}

void HostSpeaker::beep() { ring_bell(last_beep_ms_, beep_interval_ms); }

void HostSpeaker::ring_bell(std::optional<std::uint64_t>& last_ms, std::uint64_t interval_ms) {
    const std::uint64_t now = clock_.now_ms();
    if (last_ms && now - *last_ms < interval_ms) return;
    last_ms = now;
    tty_.write("\a");
}

} // namespace quorel::host
