// SPDX-License-Identifier: MIT
#include "support/test_machine.h"

#include "platform/cp437.h"

#include <cctype>

namespace quorel::test {

namespace keys {

// Plays the hardware for a test: a scripted keyboard, a clock that moves only when told to, serial
// ports that log each access, and readers for the screen. The keyboard and the program share the
// clock, so a scripted wait ends either when the program sleeps long enough or when it blocks in
// read_key, which moves the clock itself. A script that runs dry throws ScriptExhausted with a
// screen dump instead of hanging the test.
KeyEvent ch(char c) {
    KeyEvent k;
    k.ascii = static_cast<std::uint8_t>(c);
    k.scan = scan::of_letter(c);
    if (c == '\r') k.scan = scan::enter;
    if (c == ' ') k.scan = scan::space;
    return k;
}

KeyEvent extended(std::uint8_t scan_code) { return KeyEvent{0, scan_code}; }

KeyEvent alt(char letter) { return KeyEvent{0, scan::of_letter(letter)}; }

KeyEvent click(int row, int col, int button) {
    KeyEvent k;
    k.mouse_button = static_cast<std::uint8_t>(button);
    k.row = row;
    k.col = col;
    return k;
}

} // namespace keys

// No real time passes. A negative time counts as 0 but still adds to `sleeps`.
void VirtualClock::sleep_ms(int ms) {
    if (ms < 0) ms = 0;
    now += static_cast<std::uint64_t>(ms);
    slept_ms += static_cast<std::uint64_t>(ms);
    ++sleeps;
}

ScriptKeyboard& ScriptKeyboard::type(std::string_view text) {
    for (char c : text) {
        Step s;
        s.kind = Step::key;
        // A newline in the text stands for the Enter key.
        s.event = c == '\n' ? keys::enter : keys::ch(c);
        steps_.push_back(s);
    }
    return *this;
}

ScriptKeyboard& ScriptKeyboard::press(const KeyEvent& key, int times) {
    for (int i = 0; i < times; ++i) {
        Step s;
        s.kind = Step::key;
        s.event = key;
        steps_.push_back(s);
    }
    return *this;
}

ScriptKeyboard& ScriptKeyboard::wait_ms(int ms) {
    Step s;
    s.kind = Step::wait;
    s.ms = ms;
    steps_.push_back(s);
    return *this;
}

ScriptKeyboard& ScriptKeyboard::fire_break() {
    Step s;
    s.kind = Step::brk;
    steps_.push_back(s);
    return *this;
}

ScriptKeyboard& ScriptKeyboard::then(std::function<void()> action) {
    Step s;
    s.kind = Step::action;
    s.run = std::move(action);
    steps_.push_back(std::move(s));
    return *this;
}

// Carries out the steps that are not keys until a key, an unfinished wait or the end of the script
// is at the front. Each way of asking for a key runs this first, so breaks and actions happen at
// the moment the program looks for input.
void ScriptKeyboard::run_silent_steps() {
    while (!steps_.empty()) {
        Step& s = steps_.front();
        if (s.kind == Step::brk) {
            if (break_latch) *break_latch = 1;
        } else if (s.kind == Step::action) {
            // The action is moved out and its step removed before it runs, because it may add
            // steps to the script or ask for keys itself, and `s` would then no longer be valid.
            auto run = std::move(s.run);
            steps_.pop_front();
            if (run) run();
            continue;
        } else if (s.kind == Step::wait) {
            if (!s.started) {
                s.started = true;
                // The wait is counted from when it reaches the front, not from when it was
                // scripted: 200 ms first seen at 1000 ends at 1200.
                s.deadline = clock_.now + static_cast<std::uint64_t>(s.ms);
            }
            if (clock_.now < s.deadline) return;
        } else {
            return;
        }
        // Reached by a break and by a finished wait; a key stays for the caller to take.
        steps_.pop_front();
    }
}

bool ScriptKeyboard::key_ready() {
    const std::uint64_t before = clock_.now;
    run_silent_steps();
    const bool ready = !steps_.empty() && steps_.front().kind == Step::key;
    // The count of polls is set back to 0 when read_key is called or take_waiting finds its key.
    if (ready || steps_.empty()) {
        // A program that polls for a key with nothing left to come would wait forever.
        if (steps_.empty() && ++polls_without_progress_ > 100000)
            throw ScriptExhausted("the program polls for a key but the script has run out\n" +
                                  screen_dump(video_));
        return ready;
    }
    // Waiting for the clock: polling without the clock moving on is a busy loop.
    if (clock_.now == before && ++polls_without_progress_ > 100000)
        throw ScriptExhausted("the program polls for a key without letting time pass (busy loop)\n" +
                              screen_dump(video_));
    return false;
}

// Takes the first waiting key with this character, even from behind others, which stay in order.
// It returns at once and never moves the clock.
bool ScriptKeyboard::take_waiting(std::uint8_t ascii) {
    // Only the keys typed ahead, up to the script's next wait or action (which run when the
    // program next waits for a key); a break among them fires.
    while (!steps_.empty() && steps_.front().kind == Step::brk) {
        if (break_latch) *break_latch = 1;
        steps_.pop_front();
    }
    for (auto it = steps_.begin(); it != steps_.end() && it->kind == Step::key; ++it) {
        // Mouse clicks are passed over, so their `ascii` value cannot be mistaken for a typed
        // character.
        if (it->event.mouse_button == 0 && it->event.ascii == ascii) {
            steps_.erase(it);
            polls_without_progress_ = 0;
            ++keys_read;
            return true;
        }
    }
    return false;
}

KeyEvent ScriptKeyboard::read_key() {
    polls_without_progress_ = 0;
    for (;;) {
        run_silent_steps();
        if (steps_.empty())
            throw ScriptExhausted("the program waits for a key but the script has run out\n" +
                                  screen_dump(video_));
        Step& s = steps_.front();
        if (s.kind == Step::wait) {
            // The program is blocked: time passes until the wait is over.
            clock_.now = s.deadline;
            continue;
        }
        // Copied before the pop, which destroys the step that `s` refers to.
        KeyEvent k = s.event;
        steps_.pop_front();
        ++keys_read;
        return k;
    }
}

// The usual PC addresses of COM1 and COM2.
SimulatedPorts::SimulatedPorts() {
    uart[0].base = 0x3F8;
    uart[1].base = 0x2F8;
}

// Offsets 0 and 2 give the base addresses of the two ports, and other offsets read as 0. Setting a
// `base` to 0 makes that port absent, both here and in uart_at.
std::uint16_t SimulatedPorts::bios_word(int offset) {
    const std::uint16_t value = (offset == 0 || offset == 2) ? uart[offset / 2].base : 0;
    trace.push_back({'b', static_cast<std::uint16_t>(offset), value});
    return value;
}

SimulatedPorts::Uart* SimulatedPorts::uart_at(std::uint16_t port, int& reg) {
    for (Uart& u : uart) {
        // Each port covers eight registers: with base 0x3F8, port 0x3FB gives register 3.
        if (u.base != 0 && port >= u.base && port < u.base + 8) {
            reg = port - u.base;
            return &u;
        }
    }
    return nullptr;
}

std::uint8_t SimulatedPorts::in(std::uint16_t port) {
    int reg = 0;
    std::uint8_t value = 0xFF; // an absent port reads as all ones on the bus
    if (Uart* u = uart_at(port, reg)) {
        // Bit 7 of the line control register is the UART's divisor latch bit: while it is set,
        // registers 0 and 1 show the low and high byte of the divisor instead of data and
        // interrupt enable.
        const bool latch = u->line_control & 0x80;
        switch (reg) {
        case 0: value = latch ? static_cast<std::uint8_t>(u->divisor & 0xFF) : 0; break;
        case 1: value = latch ? static_cast<std::uint8_t>(u->divisor >> 8) : 0; break;
        case 3: value = u->line_control; break;
        // Bit 7 of the modem status register is carrier detect.
        case 6: value = u->carrier ? 0x80 : 0x00; break;
        default: value = 0;
        }
    } else if (port < 8) {
        value = 0; // base 0 + register: nothing answers
    }
    trace.push_back({'i', port, value});
    return value;
}

void SimulatedPorts::out(std::uint16_t port, std::uint8_t value) {
    // Logged before the port is looked up, so writes to absent ports show in the trace too.
    trace.push_back({'o', port, value});
    int reg = 0;
    if (Uart* u = uart_at(port, reg)) {
        if (reg == 3) u->line_control = value;
    }
}

// The placeholder keeps `*dos` valid in machine() until a test puts real services in.
TestMachine::TestMachine() : dos(std::make_unique<NoDos>()) {}

Machine TestMachine::machine() {
    return Machine{video, keyboard, display, *dos, ports, clock, speaker};
}

std::string row_text(const Video& video, int row) { return text_at(video, row, 0, screen_cols); }

// The result is UTF-8, so a cell outside plain ASCII can take several bytes and the string can be
// longer than `length`. Columns past the right edge are cut off.
std::string text_at(const Video& video, int row, int col, int length) {
    std::string out;
    for (int c = col; c < col + length && c < screen_cols; ++c) {
        const std::uint8_t ch = video.at(row, c).ch;
        if (ch >= 0x20 && ch < 0x7F)
            out += static_cast<char>(ch);
        else
            append_utf8(out, cp437_to_unicode(ch));
    }
    return out;
}

std::string screen_dump(const Video& video) {
    std::string out = "+--------------------------------------------------------------------------------+\n";
    for (int row = 0; row < screen_rows; ++row) out += "|" + row_text(video, row) + "|\n";
    out += "+--------------------------------------------------------------------------------+\n";
    out += "cursor " + std::to_string(video.cursor_row) + "," + std::to_string(video.cursor_col) +
           (video.cursor_visible ? " shown" : " hidden") + "\n";
    return out;
}

// Neighbouring cells differ in both character and attribute, so text that was moved or not
// restored shows up. Row 0 starts with 'a' and 0x10, row 1 with 'd' and 0x11; attributes stay
// within 0x10 to 0x6F.
void fill_pattern(Video& video) {
    for (int row = 0; row < screen_rows; ++row)
        for (int col = 0; col < screen_cols; ++col)
            video.at(row, col) = Cell{static_cast<std::uint8_t>('a' + (row * 3 + col) % 26),
                                      static_cast<std::uint8_t>(0x10 + (row + col) % 0x60)};
}

// Unlike text_at this does not stop at the right edge, so the caller keeps the run within the row.
// A length of 0 gives true.
bool attr_run(const Video& video, int row, int col, int length, std::uint8_t attr) {
    for (int c = col; c < col + length; ++c)
        if (video.at(row, c).attr != attr) return false;
    return true;
}

} // namespace quorel::test
