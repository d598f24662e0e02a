// SPDX-License-Identifier: MIT
// Quorel's own command interpreter for the browser's command lines: "copy SRC DST" and
// "del PATH" over the drives, with DOS's messages on the console. No shell is involved, so
// nothing typed can become another command.
#pragma once

#include "host/drives/drive_view.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/video.h"

#include <string_view>

namespace quorel {

// `display`, when given, keeps the screen current during a long copy.
void run_dos_command(std::string_view command_line, DriveView& drives, Video& video, Keyboard& keyboard,
                     Display* display = nullptr);

} // namespace quorel
