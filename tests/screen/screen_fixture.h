// A screen over the test machine, with a patterned video buffer so that any cell a routine
// should not touch, or should put back, shows.
#pragma once

#include "screen/choice_menu.h"
#include "screen/screen.h"
#include "support/test_machine.h"

#include <gtest/gtest.h>

namespace quorel::test {

inline void fill_pattern(Video& video) {
    for (int row = 0; row < screen_rows; ++row)
        for (int col = 0; col < screen_cols; ++col)
            video.at(row, col) = Cell{static_cast<std::uint8_t>('a' + (row * 3 + col) % 26),
                                      static_cast<std::uint8_t>(0x10 + (row + col) % 0x60)};
}

struct ScreenFixture : ::testing::Test {
    TestMachine tm;
    Machine machine = tm.machine();
    Screen screen{machine};
    Video& video = tm.video;
    ScriptKeyboard& keys = tm.keyboard;
};

} // namespace quorel::test
