// SPDX-License-Identifier: MIT
// The terminal as the host machine uses it: presents the video buffer, gathers keys and clicks,
// waits for them or for time to pass, and hands the terminal to child programs.
#pragma once

#include "host/terminal/key_decoder.h"
#include "host/terminal/renderer.h"
#include "host/terminal/terminal_traits.h"
#include "host/terminal/tty_session.h"
#include "platform/keyboard.h"
#include "platform/video.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace quorel::host {

class Terminal {
public:
    explicit Terminal(Video& video) : video_(video) {}

    // Opens the terminal, chooses the video mode (3 colour, 7 monochrome, 1 when smaller than
    // 80 x 25 or unable to place the cursor) and switches the program's modes on. False and a reason when there is no terminal.
    bool start(const Environment& environment, std::string* error);
    // The last present and the terminal as it was found.
    void finish();

    void present();
    // Presents when the last present is at least `present_interval_ms` old: long work calls
    // it as often as it likes.
    void present_if_due();
    void set_mouse(bool on);
    // Waits for the next key or click and takes it.
    KeyEvent take_key();
    // Whether a key or click is waiting (it stays waiting).
    bool key_waiting();
    // Takes the first waiting key of character `ascii` (no click), leaving the others.
    bool take_waiting(std::uint8_t ascii);
    // Waits `ms`, or less when a key arrives (it stays waiting).
    void sleep_ms(int ms);
    std::uint64_t now_ms() const;

    void release_for_child();
    void reclaim_after_child();

    TerminalSize size_at_start() const { return size_at_start_; }
    bool too_small_at_start() const { return !fits(size_at_start_); }
    // Why the terminal cannot show the screen at all (one line), or empty.
    const std::string& cannot_show() const { return cannot_show_; }
    TtySession& session() { return session_; }

private:
    static bool fits(TerminalSize size);
    // One wait of at most `timeout_ms` for input or a signal; decoded keys join the queue.
    void pump(int timeout_ms);
    void check_size();
    bool screen_shown() const;
    void place_cursor_for_shell();

    Video& video_;
    TtySession session_;
    std::unique_ptr<KeyDecoder> decoder_;
    ShownScreen shown_;
    RenderOptions options_;
    std::deque<KeyEvent> keys_;
    TerminalSize size_;
    TerminalSize size_at_start_;
    std::string cannot_show_;
    bool started_ = false;
    bool child_has_terminal_ = false;
    std::uint64_t last_present_ms_ = 0;
};

// The terminal may lag at most 100 ms behind the video buffer while the program works: a
// present is due once the last is 90 ms old, which leaves the work the rest to reach its next
// call.
inline constexpr std::uint64_t present_interval_ms = 90;

} // namespace quorel::host
