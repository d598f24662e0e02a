// SPDX-License-Identifier: MIT
// The whole PC as the program sees it. Two machines implement it: the host (a Linux terminal,
// the file system as DOS drives, real serial devices) and the test machine.
#pragma once

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/ports.h"
#include "platform/program_end.h"
#include "platform/video.h"

namespace quorel {

struct Machine {
    Video& video;
    Keyboard& keyboard;
    Display& display;
    Dos& dos;
    Ports& ports;
    Clock& clock;
    Speaker& speaker;
};

} // namespace quorel
