// SPDX-License-Identifier: MIT
// Quorel's own command interpreter for the browser's command lines: "copy SRC DST" and
// "del PATH" over the drives, with DOS's messages on the console. No shell is involved, so
// nothing typed can become another command.
#pragma once

#include "host/drives/drive_view.h"
#include "host/drives/named_file.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/video.h"

#include <functional>
#include <optional>
#include <string_view>

namespace quorel {

// The file a listing showed under a DOS path (its host path and "DEVICE:INODE"), nothing when
// that directory was not listed.
using ListedFileLookup = std::function<std::optional<NamedFile>(std::string_view dos_path)>;

// `display`, when given, keeps the screen current during a long copy and lets Ctrl-C end it;
// `listed`, when given, keeps a command to the very file a listing showed under the name it names.
void run_dos_command(std::string_view command_line, DriveView& drives, Video& video, Keyboard& keyboard,
                     Display* display = nullptr, const ListedFileLookup& listed = {});

} // namespace quorel
