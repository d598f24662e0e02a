// SPDX-License-Identifier: MIT
// A kit over the test machine with a patterned screen, so that anything drawn where it should
// not be, or not put back, shows.
#pragma once

#include "support/test_machine.h"
#include "toolkit/kit.h"

#include <gtest/gtest.h>

#include <string>

namespace quorel::test {

inline std::string repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

struct KitFixture : ::testing::Test {
    TestMachine tm;
    Machine machine = tm.machine();
    Kit kit{machine};
    Video& video = tm.video;
    ScriptKeyboard& keys = tm.keyboard;

    void SetUp() override {
        fill_pattern(video);
        init_screen(kit);
        mouse_on(kit);
    }
    // The screen as it is when the script reaches this point.
    ScriptKeyboard& snapshot(Video& into) {
        return keys.then([this, &into] { into = video; });
    }
};

} // namespace quorel::test
