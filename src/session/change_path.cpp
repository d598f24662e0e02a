// SPDX-License-Identifier: MIT
#include "session/paths.h"

namespace quorel {
namespace {

// The dialog's edit buffer is 281 bytes.
constexpr std::size_t path_capacity = 280;

// Asks for an upload or download path in a dialog and asks again, after a red message, until
// validate_path accepts the answer.
void show_refusal(Kit& kit, std::string_view message) {
    set_colors(kit, class_dialog, video_attr::yellow_on_red, video_attr::black_on_grey, video_attr::black_on_red,
               video_attr::yellow_on_red);
    message_box(kit, -5, -5, message);
    // Fixed colours are set here, not the ones in force before the call.
    set_colors(kit, class_dialog, video_attr::black_on_grey, video_attr::white_on_blue, video_attr::blue_on_grey,
               video_attr::black_on_grey);
}

} // namespace

void change_path(Session& session, Direction direction) {
    const bool upload = direction == Direction::upload;
    std::string& stored = upload ? session.settings.upload_path : session.settings.download_path;
    for (;;) {
        // Each round starts from the stored path, so refused text is dropped.
        std::string edit = stored;
        // Enter or Escape: the text in the field is taken either way.
        input_box(session.kit, -9, -38, upload ? "Upload path:" : "Download path:", edit, 40, path_capacity);
        // "C:\" becomes "C:", which validate_path checks as a bare drive; a lone "\" becomes empty
        // and ends up as the current drive.
        if (!edit.empty() && edit.back() == '\\') edit.pop_back();
        switch (validate_path(session.machine.dos, edit)) {
        case path_valid:
            stored = edit;
            return;
        case path_bad_drive: show_refusal(session.kit, "   Invalid drive"); break;
        default: show_refusal(session.kit, "   Invalid path"); break;
        }
    }
}

} // namespace quorel
