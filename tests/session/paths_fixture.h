// SPDX-License-Identifier: MIT
// Drives for the path checks: C: (started in C:\WORK) and E:, over real directories; A: and
// Q: do not exist.
#pragma once

#include "session/session.h"
#include "support/scenario.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quorel::test {

struct PathsFixture {
    PathsFixture() {
        namespace fs = std::filesystem;
        fs::create_directories(scenario.c_root / "WORK" / "FILES"); // a relative FILES exists too
        fs::create_directories(scenario.c_root / "DOWNLOAD");
        fs::create_directories(e_root / "FILES" / "SUB");
        scenario.extra_drives[4] = e_root.string();
        scenario.start_in = scenario.c_root / "WORK";
    }

    Dos& dos() { return scenario.dos(); }

    Session& start() {
        scenario.dos();
        machine = std::make_unique<Machine>(scenario.machine.machine());
        session = std::make_unique<Session>(*machine);
        init_screen(session->kit);
        session->settings = {"i", "C:\\WORK", "C:\\DOWNLOAD"};
        return *session;
    }

    Direction direction = Direction::upload; // of the transfer or path change under test
    Scenario scenario;
    std::filesystem::path e_root = scenario.root.path() / "e";
    std::unique_ptr<Machine> machine;
    std::unique_ptr<Session> session;
};

// The first cell (row, col) where `text` stands on the screen, or nothing.
inline std::optional<std::pair<int, int>> find_on_screen(const Video& video, const std::string& text) {
    const int length = static_cast<int>(text.size());
    for (int row = 0; row < screen_rows; ++row)
        for (int col = 0; col + length <= screen_cols; ++col)
            if (text_at(video, row, col, length) == text) return std::make_pair(row, col);
    return std::nullopt;
}

} // namespace quorel::test
