// SPDX-License-Identifier: MIT
// A session over real temporary drives, for running the launchers and the file-name prompt
// the way the main loop does.
#pragma once

#include "screen/screen.h"
#include "session/session.h"
#include "support/scenario.h"

#include <filesystem>
#include <memory>
#include <string>

namespace quorel::test {

struct LaunchFixture {
    // Drive C: (the start directory) holds UP\ and DL\; drive D: is a second directory
    // holding IN\.
    LaunchFixture() {
        std::filesystem::create_directory(scenario.c_root / "UP");
        std::filesystem::create_directory(scenario.c_root / "DL");
        std::filesystem::create_directory(d_root);
        std::filesystem::create_directory(d_root / "IN");
        scenario.extra_drives[3] = d_root.string();
    }

    // Call after the drives are complete.
    Session& start() {
        scenario.dos();
        machine = std::make_unique<Machine>(scenario.machine.machine());
        session = std::make_unique<Session>(*machine);
        init_screen(session->kit);
        clear_screen(session->screen, session->screen.attr.normal);
        session->line = {1, 2400};
        session->settings = {"abcdefghij", "C:\\UP", "C:\\DL"};
        return *session;
    }

    const Video& video() const { return scenario.machine.video; }

    Direction direction = Direction::upload; // of the transfer or path change under test
    Scenario scenario;
    std::filesystem::path d_root = scenario.root.path() / "d";
    std::unique_ptr<Machine> machine;
    std::unique_ptr<Session> session;
};

// One cell's attribute per column of a row.
inline std::vector<std::uint8_t> row_attrs(const Video& video, int row) {
    std::vector<std::uint8_t> attrs;
    for (int col = 0; col < screen_cols; ++col) attrs.push_back(video.at(row, col).attr);
    return attrs;
}

// `text` padded with blanks to the full row.
inline std::string full_row(std::string text) {
    text.resize(screen_cols, ' ');
    return text;
}

} // namespace quorel::test
