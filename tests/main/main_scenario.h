// SPDX-License-Identifier: MIT
// Helpers for whole-program scenarios of start-up and the main menu.
#pragma once

#include "support/scenario.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace quorel::test {

inline std::string padded(std::string text, std::size_t width = screen_cols) {
    text.resize(width, ' ');
    return text;
}

// Whether every cell of the screen holds a blank in `attr`.
inline bool screen_blank(const Video& video, std::uint8_t attr) {
    for (const Cell& c : video.cells)
        if (c.ch != ' ' || c.attr != attr) return false;
    return true;
}

// A scenario with a prepared quorel.cfg and the carrier up on COM1 at 2400 bps.
struct MainScenario : Scenario {
    explicit MainScenario(std::string_view letters = "ia", std::string_view upload = "C:\\UP",
                          std::string_view download = "C:\\DOWN") {
        write_file(c_root / "quorel.cfg", config_bytes(letters, upload, download));
        std::filesystem::create_directory(c_root / "UP");
        std::filesystem::create_directory(c_root / "DOWN");
        carrier(0, 48);
    }
    void carrier(int port, std::uint16_t divisor) {
        machine.ports.uart[port].carrier = true;
        machine.ports.uart[port].divisor = divisor;
    }
    void no_carrier() {
        machine.ports.uart[0].carrier = false;
        machine.ports.uart[1].carrier = false;
    }
    // Copies the screen into `into` when the program reaches this point of the script.
    void snapshot(Video& into) {
        keys().then([this, &into] { into = machine.video; });
    }
    // The program ended with the mouse off and the cursor shown.
    void expect_common_end() const {
        EXPECT_TRUE(machine.video.cursor_visible);
        EXPECT_FALSE(machine.keyboard.mouse_on);
    }
};

} // namespace quorel::test
