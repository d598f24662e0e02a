// SPDX-License-Identifier: MIT
// What lives for the whole run: the settings from quorel.cfg, the serial line, the direction
// of the transfer, and the kit, screen and browser state the subsystems share.
#pragma once

#include "browser/browser.h"
#include "platform/machine.h"
#include "screen/screen.h"
#include "toolkit/kit.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorel {

inline constexpr int menu_download = 10; // receive a file
inline constexpr int menu_upload = 11;   // send a file from this machine

// The direction of a transfer or a path change: the main-menu code that chose it.
enum class Direction { download = menu_download, upload = menu_upload };

// The direction a menu code stands for: Upload for 11, Download for any other code.
constexpr Direction direction_of(int menu_code) {
    return menu_code == menu_upload ? Direction::upload : Direction::download;
}

struct Settings {
    std::string letters;       // protocol letters offered, in file order
    std::string upload_path;
    std::string download_path;
};

struct LineSettings {
    std::int16_t port = 0;   // 1 COM1, 2 COM2 (0 none) after start-up
    std::uint16_t speed = 0; // bits per second
};

struct ProtocolMenu {
    std::vector<std::string> lines; // one per letter, then "X) Change paths    "
    std::string keys;               // the letters with "x" appended
};

struct Session {
    explicit Session(Machine& m) : machine(m), kit(m), screen(m) {}
    Machine& machine;
    Kit kit;
    Screen screen;
    Settings settings;
    LineSettings line;
    int menu_code = 0; // the main menu's last code: 10 or 11 while a transfer or path change runs
    bool local_mode = false;
    ProtocolMenu protocol_menu;
    BrowserState browser;
};

} // namespace quorel
