// SPDX-License-Identifier: MIT
#include "host/terminal/terminal.h"

#include "host/terminal/terminal_guard.h"
#include "platform/program_end.h"

#include <algorithm>
#include <chrono>

namespace quorel::host {

bool Terminal::fits(TerminalSize size) {
    // A terminal that does not tell its size is taken to be big enough.
    if (size.cols == 0 && size.rows == 0) return true;
    return size.cols >= screen_cols && size.rows >= screen_rows;
}

bool Terminal::start(const Environment& environment, std::string* error) {
    if (!session_.open(error)) return false;
    size_ = size_at_start_ = session_.size();
    options_.utf8 = locale_is_utf8();
    options_.monochrome = wants_monochrome(environment);
    if (auto reason = terminal_cannot_show(environment)) cannot_show_ = std::move(*reason);
    video_.mode = !cannot_show_.empty() || !fits(size_) ? 1 : options_.monochrome ? 7 : 3;
    auto term = environment.find("TERM");
    decoder_ = std::make_unique<KeyDecoder>(term == environment.end() ? "" : term->second.c_str(), options_.utf8);
    // A terminal that cannot place the cursor would show the modes' sequences as text.
    if (cannot_show_.empty()) session_.enter_program_modes();
    started_ = true;
    return true;
}

void Terminal::finish() {
    if (!started_) return;
    present();
    place_cursor_for_shell();
    session_.restore();
    started_ = false;
}

// What the program leaves stays on the screen, so the shell's prompt goes on the line below the
// last row that shows anything: on row 25, below the screen, when that is row 24 (a terminal of
// 25 lines scrolls up by one), and on the first row of a cleared screen.
void Terminal::place_cursor_for_shell() {
    if (child_has_terminal_ || !screen_shown()) return;
    const int row = rows_in_use(video_);
    if (row < screen_rows) {
        session_.write("\x1b[" + std::to_string(row + 1) + ";1H");
    } else {
        session_.write("\x1b[" + std::to_string(screen_rows) + ";1H\r\n");
    }
}

void Terminal::present() {
    if (!started_ || child_has_terminal_ || guard::released_for_stop()) return;
    last_present_ms_ = now_ms();
    check_size();
    if (!screen_shown()) return;
    session_.write(render_changes(shown_, video_, options_));
}

// Not an 80-column text mode: the program draws nothing, and neither does the terminal; nor
// does a terminal too small for the screen.
bool Terminal::screen_shown() const {
    return (video_.mode == 3 || video_.mode == 7 || video_.mode == 2) && fits(size_);
}

void Terminal::present_if_due() {
    if (now_ms() - last_present_ms_ >= present_interval_ms) present();
}

void Terminal::check_size() {
    if (!guard::take_screen_lost()) return;
    // The terminal may have wrapped or cleared what it showed (also when a shrink and a grow
    // back both came before this look at the size), or a shell drew on it while the program
    // was stopped: all of it is sent again.
    size_ = session_.size();
    forget_shown(shown_);
}

void Terminal::set_mouse(bool on) { session_.set_mouse(on); }

std::uint64_t Terminal::now_ms() const {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void Terminal::pump(int timeout_ms) {
    if (!started_) return;
    if (auto rest = decoder_->wait_for_rest(now_ms())) timeout_ms = timeout_ms < 0 ? *rest : std::min(timeout_ms, *rest);
    std::string input;
    const WaitEnd end = session_.wait(timeout_ms, input);
    if (end == WaitEnd::signal) present(); // a resize repaints at once
    if (!input.empty()) decoder_->push(input);
    while (auto key = decoder_->next(now_ms())) keys_.push_back(*key);
}

KeyEvent Terminal::take_key() {
    present();
    while (keys_.empty()) {
        if (!started_) end_program(1); // no terminal: no key will ever come
        pump(-1);
    }
    const KeyEvent key = keys_.front();
    keys_.pop_front();
    return key;
}

bool Terminal::key_waiting() {
    present();
    if (keys_.empty()) pump(0);
    return !keys_.empty();
}

bool Terminal::take_waiting(std::uint8_t ascii) {
    if (!key_waiting()) return false;
    for (auto it = keys_.begin(); it != keys_.end(); ++it) {
        if (it->mouse_button == 0 && it->ascii == ascii) {
            keys_.erase(it);
            return true;
        }
    }
    return false;
}

void Terminal::sleep_ms(int ms) {
    present();
    const std::uint64_t deadline = now_ms() + static_cast<std::uint64_t>(std::max(ms, 0));
    while (keys_.empty() && started_) {
        const std::uint64_t now = now_ms();
        if (now >= deadline) break;
        pump(static_cast<int>(deadline - now));
    }
}

void Terminal::release_for_child() {
    if (!started_ || child_has_terminal_) return;
    present();
    // The child finds the cursor where the program left it, and shown.
    if (video_.cursor_row >= 0 && video_.cursor_row < screen_rows && video_.cursor_col >= 0 &&
        video_.cursor_col < screen_cols) {
        session_.write("\x1b[" + std::to_string(video_.cursor_row + 1) + ";" + std::to_string(video_.cursor_col + 1) +
                       "H");
    }
    session_.suspend_for_child();
    // On the PC a child's output takes the attribute already in the cells it writes over: the
    // terminal writes in the colours of the cell under the cursor until the child ends (a
    // non-display attribute gives the terminal's plain look, so the output is seen).
    const Cell& under = video_.at(std::clamp(video_.cursor_row, 0, screen_rows - 1),
                                  std::clamp(video_.cursor_col, 0, screen_cols - 1));
    std::string colours;
    append_style_change(colours, std::nullopt, style_of(under.attr, options_.monochrome));
    session_.write(colours);
    child_has_terminal_ = true;
}

void Terminal::reclaim_after_child() {
    if (!started_ || !child_has_terminal_) return;
    session_.write("\x1b[0m"); // the terminal's own colours again
    session_.resume_after_child();
    child_has_terminal_ = false;
    size_ = session_.size();
    forget_shown(shown_);
}

} // namespace quorel::host
