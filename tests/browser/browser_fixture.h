// SPDX-License-Identifier: MIT
// A browser on the test machine over a real temporary drive C:.
#pragma once

#include "browser/browser.h"
#include "support/scenario.h"
#include "toolkit/kit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorel::test {

class BrowserTest : public ::testing::Test {
protected:
    Scenario scenario;
    std::optional<Machine> machine;
    std::optional<Kit> kit;
    BrowserState state;

    std::filesystem::path c(const std::string& relative = "") const {
        return relative.empty() ? scenario.c_root : scenario.c_root / relative;
    }
    void make_dirs(std::initializer_list<const char*> relatives) const {
        for (const char* r : relatives) std::filesystem::create_directories(c(r));
    }
    void make_file(const std::string& relative, std::string_view contents = "x") const {
        write_file(c(relative), contents);
    }

    // The drives and the kit, as the program has them when the browser opens; `dos` in place
    // of the drives when given.
    Kit& start(Dos* dos = nullptr) {
        scenario.dos();
        const Machine m = scenario.machine.machine();
        machine.emplace(Machine{m.video, m.keyboard, m.display, dos ? *dos : m.dos, m.ports, m.clock, m.speaker});
        kit.emplace(*machine);
        init_screen(*kit);
        return *kit;
    }
    std::optional<std::string> browse() {
        if (!kit) start();
        return browse_for_file(*kit, state);
    }
    ScriptKeyboard& keys() { return scenario.keys(); }
    const Video& video() const { return scenario.machine.video; }

    // The screens as they stood when the script reached each shoot() (the program waiting
    // for its next key).
    std::vector<Video> shots;
    ScriptKeyboard& shoot() {
        return keys().then([this] { shots.push_back(video()); });
    }

    // A screen row as text, blanks at the end cut.
    static std::string row(const Video& v, int r) {
        std::string text = row_text(v, r);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }
    std::string row(int r) const { return row(video(), r); }
    static std::string text(const Video& v, int r, int col, int length) {
        std::string t = text_at(v, r, col, length);
        while (!t.empty() && t.back() == ' ') t.pop_back();
        return t;
    }
    std::uint8_t attr(int r, int col) const { return video().at(r, col).attr; }
};

// The program's end from within the browser: the exit code it ended with.
template <typename F> std::optional<int> ended_with(F&& run) {
    try {
        run();
    } catch (const ProgramEnd& end) {
        return end.code;
    }
    return std::nullopt;
}

} // namespace quorel::test
