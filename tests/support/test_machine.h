// SPDX-License-Identifier: MIT
// The test machine: an in-memory screen, scripted keys, a virtual clock, simulated UART
// registers and a recording speaker. Its DOS services are the host's own over real temporary
// directories (see scenario.h), so the program cannot tell it from the host.
#pragma once

#include "platform/machine.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorel::test {

// --- keys ------------------------------------------------------------------------------------
namespace keys {
KeyEvent ch(char c);               // a character key as the BIOS gives it (ascii and scan)
KeyEvent extended(std::uint8_t scan); // a key without a character (ascii 0)
KeyEvent alt(char letter);
KeyEvent click(int row, int col, int button = 1);
inline const KeyEvent enter{13, 28};
inline const KeyEvent escape{27, 1};
inline const KeyEvent backspace{8, 14};
inline const KeyEvent space{' ', 57};
inline const KeyEvent ctrl_c{3, 46};
inline const KeyEvent up{0, 72};
inline const KeyEvent down{0, 80};
inline const KeyEvent left{0, 75};
inline const KeyEvent right{0, 77};
inline const KeyEvent home{0, 71};
inline const KeyEvent end{0, 79};
inline const KeyEvent page_up{0, 73};
inline const KeyEvent page_down{0, 81};
inline const KeyEvent keypad_plus{'+', 78};
} // namespace keys

// The script ran out while the program waited for a key; what() holds a dump of the screen.
struct ScriptExhausted : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class VirtualClock : public Clock {
public:
    std::uint64_t now_ms() override { return now; }
    void sleep_ms(int ms) override;
    std::uint64_t now = 0;
    std::uint64_t slept_ms = 0;
    int sleeps = 0;
};

class ScriptKeyboard : public Keyboard {
public:
    ScriptKeyboard(Video& video, VirtualClock& clock) : video_(video), clock_(clock) {}
    // Script steps, taken in order.
    ScriptKeyboard& type(std::string_view text);    // one key per character
    ScriptKeyboard& press(const KeyEvent& key, int times = 1);
    ScriptKeyboard& wait_ms(int ms);                 // no key until the clock moved on by ms
    ScriptKeyboard& fire_break();                    // Ctrl-C while the break trap is set
    // Runs `action` when the program reaches this point of the script (for example to change
    // files while the program waits).
    ScriptKeyboard& then(std::function<void()> action);

    bool key_ready() override;
    KeyEvent read_key() override;
    bool take_waiting(std::uint8_t ascii) override;
    void set_mouse(bool on) override { mouse_on = on; }

    bool empty() const { return steps_.empty(); }
    bool mouse_on = false;
    volatile int* break_latch = nullptr; // set by the display's trap_break
    int keys_read = 0;

private:
    struct Step {
        enum Kind { key, wait, brk, action };
        Kind kind = key;
        KeyEvent event{};
        int ms = 0;
        std::function<void()> run;
        std::uint64_t deadline = 0;
        bool started = false;
    };
    void run_silent_steps(); // breaks and actions at the head of the script
    Video& video_;
    VirtualClock& clock_;
    std::deque<Step> steps_;
    long polls_without_progress_ = 0;
};

class TestDisplay : public Display {
public:
    explicit TestDisplay(ScriptKeyboard& keyboard) : keyboard_(keyboard) {}
    void release_for_child() override {
        ++released;
        if (on_release) on_release();
    }
    void reclaim_after_child() override { ++reclaimed; }
    void trap_break(volatile int* latch) override { keyboard_.break_latch = latch; }
    volatile int* break_trap() const override { return keyboard_.break_latch; }
    int released = 0;
    int reclaimed = 0;
    // Runs at every hand-over to a child, before it starts: the screen as the child finds it.
    std::function<void()> on_release;

private:
    ScriptKeyboard& keyboard_;
};

// Two 8250 UARTs at 3F8h and 2F8h, with a trace of every register access.
class SimulatedPorts : public Ports {
public:
    struct Uart {
        std::uint16_t base = 0;  // what the BIOS data area holds; 0 for an absent port
        bool carrier = false;    // modem status bit 7
        std::uint16_t divisor = 12;
        std::uint8_t line_control = 0x03;
    };
    struct Access {
        char kind; // 'b' BIOS word read, 'i' in, 'o' out
        std::uint16_t where;
        std::uint16_t value;
        bool operator==(const Access&) const = default;
    };
    SimulatedPorts();
    std::uint16_t bios_word(int offset) override;
    std::uint8_t in(std::uint16_t port) override;
    void out(std::uint16_t port, std::uint8_t value) override;

    Uart uart[2];
    std::vector<Access> trace;

private:
    Uart* uart_at(std::uint16_t port, int& reg);
};

class RecordingSpeaker : public Speaker {
public:
    void tone(int hertz) override { tones.push_back(hertz); on = true; }
    void quiet() override { on = false; }
    void beep() override { ++beeps; }
    std::vector<int> tones;
    int beeps = 0;
    bool on = false;
};

// DOS services that fail at everything: for tests that need no drives.
class NoDos : public Dos {
public:
    int current_drive() override { return 2; }
    void select_drive(int) override {}
    bool drive_exists(int drive) override { return drive == 2; }
    std::string current_directory(int) override { return "\\"; }
    std::string getcwd() override { return "C:\\"; }
    int change_directory(std::string_view) override { return dos_error::path_not_found; }
    int find_first(std::string_view, std::uint8_t, FindRecord&) override { return dos_error::no_more_files; }
    int find_next(FindRecord&) override { return dos_error::no_more_files; }
    int get_attributes(std::string_view, std::uint8_t&) override { return dos_error::file_not_found; }
    int set_attributes(std::string_view, std::uint8_t) override { return dos_error::file_not_found; }
    int disk_free(int, DiskFree&) override { return dos_error::invalid_drive; }
    int open(std::string_view, OpenMode, int&) override { return dos_error::file_not_found; }
    int create(std::string_view, int&) override { return dos_error::access_denied; }
    int create_new(std::string_view, int&) override { return dos_error::access_denied; }
    int read(int, void*, std::size_t, std::size_t&) override { return dos_error::invalid_handle; }
    int write(int, const void*, std::size_t, std::size_t&) override { return dos_error::invalid_handle; }
    int seek(int, std::int64_t, SeekFrom, std::int64_t&) override { return dos_error::invalid_handle; }
    int close(int) override { return dos_error::invalid_handle; }
    int remove(std::string_view) override { return dos_error::file_not_found; }
    int rename(std::string_view, std::string_view) override { return dos_error::file_not_found; }
    ExecResult exec(std::string_view, const std::vector<std::string>&, std::optional<std::size_t> = std::nullopt) override {
        return {};
    }
    ExecResult run_shell(std::string_view, std::string_view) override { return {}; }
    void run_command(std::string_view) override {}
    std::optional<std::string> getenv(std::string_view) override { return std::nullopt; }
};

struct TestMachine {
    TestMachine();
    Video video;
    VirtualClock clock;
    ScriptKeyboard keyboard{video, clock};
    TestDisplay display{keyboard};
    SimulatedPorts ports;
    RecordingSpeaker speaker;
    std::unique_ptr<Dos> dos; // NoDos until a scenario gives it drives
    Machine machine();
};

// --- looking at the screen ---------------------------------------------------------------------
// Row `row` as text: CP437 box characters become their Unicode forms (so tests can write
// "╔══╗"), other bytes stay as they are.
std::string row_text(const Video& video, int row);
// Columns col..col+length-1 of a row, as row_text.
std::string text_at(const Video& video, int row, int col, int length);
std::string screen_dump(const Video& video);
// Fills the screen with letters and attributes that differ from cell to cell, so any cell a
// routine should not touch, or should put back, shows.
void fill_pattern(Video& video);
// Whether every cell of row `row`, columns col..col+length-1, has attribute `attr`.
bool attr_run(const Video& video, int row, int col, int length, std::uint8_t attr);

} // namespace quorel::test
