// SPDX-License-Identifier: MIT
#include "launch/transfer_watch.h"

namespace quorel {

namespace {

constexpr std::uint8_t ctrl_c = 3;
constexpr std::uint8_t ctrl_backslash = 0x1C; // taken as Ctrl-C, as SIGQUIT is taken as SIGINT
constexpr std::uint8_t escape = 27;

bool asks_to_end(const KeyEvent& key) {
    if (key.mouse_button == 2) return true; // right click is Esc
    return key.mouse_button == 0 && (key.ascii == escape || key.ascii == ctrl_c || key.ascii == ctrl_backslash);
}

} // namespace

TransferWatch::TransferWatch(Session& session, int top, TransferState state)
    : session_(session), top_(top), state_(std::move(state)) {}

TransferWatch::~TransferWatch() {
    if (started_) trap_break(session_.kit, nullptr);
}

void TransferWatch::start() {
    started_ = true;
    state_.started_ms = session_.machine.clock.now_ms();
    state_.file_started_ms = state_.started_ms;
    // Ctrl-C asks, as Esc does, instead of ending Quorel under the running driver.
    trap_break(session_.kit, &break_latch_);
    hide_cursor(session_.kit);
    draw(state_.started_ms);
}

void TransferWatch::progress(std::string_view bytes) {
    if (!started_) start();
    if (auto record = reader_.feed(bytes)) {
        note_record(state_, *record, session_.machine.clock.now_ms());
        changed_ = true;
    }
}

bool TransferWatch::user_ends() {
    const bool yes = yes_no_box(session_.kit, -1, -1, end_question, 1) == 2;
    break_latch_ = 0; // a Ctrl-C while the question stood asked the same
    changed_ = true;
    if (!yes) return false;
    state_.ended_by_user = true;
    draw(session_.machine.clock.now_ms());
    return true;
}

bool TransferWatch::tick() {
    if (!started_) start();
    Keyboard& keyboard = session_.machine.keyboard;
    while (keyboard.key_ready()) {
        const KeyEvent key = keyboard.read_key();
        // Every other key is the window's and does nothing: none is left for the screen after.
        if (asks_to_end(key) && user_ends()) return true;
    }
    if (break_latch_) {
        break_latch_ = 0;
        if (user_ends()) return true;
    }
    const std::uint64_t now = session_.machine.clock.now_ms();
    // The clock's figures move each second; anything else when a record came.
    const bool second_passed = (now - state_.started_ms) / 1000 != (last_draw_ms_ - state_.started_ms) / 1000;
    if ((changed_ || second_passed) && now - last_draw_ms_ >= least_redraw_ms) draw(now);
    return false;
}

void TransferWatch::draw(std::uint64_t now) {
    draw_transfer_window(session_.screen, top_, state_, now);
    last_draw_ms_ = now;
    changed_ = false;
    ++redraws_;
}

} // namespace quorel
