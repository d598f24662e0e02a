// SPDX-License-Identifier: MIT
// A screen over the test machine, with a patterned video buffer so that any cell a routine
// should not touch, or should put back, shows.
#pragma once

#include "screen/choice_menu.h"
#include "screen/screen.h"
#include "support/test_machine.h"

#include <gtest/gtest.h>

namespace quorel::test {

struct ScreenFixture : ::testing::Test {
    TestMachine tm;
    Machine machine = tm.machine();
    Screen screen{machine};
    Video& video = tm.video;
    ScriptKeyboard& keys = tm.keyboard;
};

} // namespace quorel::test
