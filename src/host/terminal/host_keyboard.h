// SPDX-License-Identifier: MIT
// The keyboard BIOS and the mouse over the terminal.
#pragma once

#include "host/terminal/terminal.h"
#include "platform/keyboard.h"

namespace quorel::host {

class HostKeyboard : public Keyboard {
public:
    explicit HostKeyboard(Terminal& terminal) : terminal_(terminal) {}
    bool key_ready() override { return terminal_.key_waiting(); }
    KeyEvent read_key() override { return terminal_.take_key(); }
    bool take_waiting(std::uint8_t ascii) override { return terminal_.take_waiting(ascii); }
    void set_mouse(bool on) override { terminal_.set_mouse(on); }

private:
    Terminal& terminal_;
};

} // namespace quorel::host
