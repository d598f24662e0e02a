// SPDX-License-Identifier: MIT
#include "toolkit/label_row.h"

#include <algorithm>

namespace quorel {
using namespace kit_detail;

namespace {

// Runs the kit's modal boxes: a message over a row of buttons, and a prompt on a window's bottom
// edge. The three public boxes share run_dialog, which splits and measures the message, opens a
// popup, lets choose_button read input until a choice is made, and closes the popup again. Inside,
// buttons count from 0 and Esc is -1; the public functions turn that into their own results. The
// split lines are views, so the message must outlive the dialog.
std::vector<std::string_view> lines_of(std::string_view message) {
    std::vector<std::string_view> lines;
    for (;;) {
        const auto end = message.find('\n');
        lines.push_back(message.substr(0, end));
        if (end == std::string_view::npos) return lines;
        message.remove_prefix(end + 1);
    }
}

// Buttons stand two columns apart.
constexpr int button_gap = 2;

// The message, each line centred inside the box.
void draw_message(Video& video, const Rect& box, const std::vector<std::string_view>& lines, std::uint8_t attr) {
    const int inside_width = box.width() - 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int length = static_cast<int>(lines[i].size());
        // An odd blank goes to the right: 5 characters in 10 columns start 2 columns in. A line
        // too long starts at the left and is cut before the frame.
        put_text(video, box.top + 1 + static_cast<int>(i), box.left + 1 + std::max(0, (inside_width - length) / 2),
                 lines[i], attr, box.right - 1);
    }
}

// Left and Right (or Shift+Tab and Tab) move between the buttons; Enter, a click or a hot
// letter chooses one. The chosen button's index from 0, -1 for Esc.
int choose_button(Kit& kit, const LabelRow& buttons, int selected) {
    const int n = static_cast<int>(buttons.texts.size());
    for (;;) {
        draw_labels(kit.machine.video, buttons, selected, kit.dialog_colors);
        const Input in = read_input(kit);
        if (in.click) {
            const int under = label_at(buttons, in.row, in.col);
            if (under >= 0) return under;
            continue;
        }
        if (in.key == key::escape) return -1;
        // Without buttons Enter has nothing to choose, and the remainders below would divide by
        // zero.
        if (n == 0) continue;
        if (in.key == key::enter) return selected;
        if (in.key == key::left || in.key == key::shift_tab) {
            // Adding n keeps the value from going negative: from button 0 of 3, (0 + 3 - 1) % 3
            // gives 2, the last one.
            selected = (selected + n - 1) % n;
        } else if (in.key == key::right || in.key == key::tab) {
            selected = (selected + 1) % n;
        } else if (const int hot = label_with_hot_key(buttons, in.key); hot >= 0) {
            return hot;
        }
    }
}

// A framed dialog with the message centred above a row of buttons: the chosen button's index
// from 0, -1 for Esc.
int run_dialog(Kit& kit, int row, int col, std::string_view message, const std::vector<std::string>& buttons,
               int preselected) {
    const CursorKeeper cursor(kit.machine.video);
    const std::vector<std::string_view> lines = lines_of(message);
    int widest = 0;
    for (std::string_view line : lines) widest = std::max(widest, static_cast<int>(line.size()));
    const int buttons_width = labels_width(buttons, button_gap);
    // The four extra rows are the two frame rows, a blank row and the button row, so a one-line
    // message makes a box 5 rows high.
    const int height = static_cast<int>(lines.size()) + 4;
    const int width = std::max(widest, buttons_width) + 6;
    const Rect box = place_box(kit, row, col, height, width);
    // A popup that can't be opened counts as Esc, and there is nothing to close.
    if (open_popup_with(kit, box, {}, kit.dialog_colors) == 0) return -1;

    draw_message(kit.machine.video, box, lines, kit.dialog_colors.text);
    const int first_col = box.left + 1 + std::max(0, (box.width() - 2 - buttons_width) / 2);
    const LabelRow row_of_buttons = lay_out_labels(box.bottom - 1, first_col, button_gap, screen_cols - 1, buttons);
    const int n = static_cast<int>(buttons.size());
    // The caller counts buttons from 1. Values out of range go to the nearest button, and the
    // inner max keeps the clamp's bounds in order when there are none.
    const int result = choose_button(kit, row_of_buttons, std::clamp(preselected - 1, 0, std::max(0, n - 1)));
    close_popup(kit);
    return result;
}

} // namespace

int button_box(Kit& kit, int row, int col, std::string_view message, const std::vector<std::string>& buttons,
               int preselected) {
    // Adding 1 gives 0 for Esc and 1 for the first button, the same counting as preselected.
    return run_dialog(kit, row, col, message, buttons, preselected) + 1;
}

int message_box(Kit& kit, int row, int col, std::string_view message) {
    return run_dialog(kit, row, col, message, {"OK"}, 1) < 0 ? key::escape : key::enter;
}

int yes_no_box(Kit& kit, int row, int col, std::string_view question, int preselected) {
    // 0 for Esc, 1 for No, 2 for Yes.
    return run_dialog(kit, row, col, question, {"No", "Yes"}, preselected) + 1;
}

void wait_enter(Kit& kit) {
    static constexpr std::string_view prompt = " Press ENTER ";
    const Window& w = current_window(kit);
    const Rect r = rect_of(w);
    const int length = static_cast<int>(prompt.size());
    // Centred on the window's bottom row: in a window 80 columns wide the 13 characters start at
    // (80 - 13) / 2 = 33 and end at column 45.
    const Rect spot{r.bottom, r.left + std::max(0, (r.width() - length) / 2), r.bottom,
                    std::min(r.right, r.left + std::max(0, (r.width() - length) / 2) + length - 1)};
    Video& video = kit.machine.video;
    // Taken before the prompt is drawn, so that the frame or text beneath can be put back.
    const std::vector<Cell> under = save_cells(video, spot);
    put_text(video, spot.top, spot.left, prompt, w.colors.bright, spot.right);
    for (;;) {
        const Input in = read_input(kit);
        // A click counts only on the prompt itself; other keys are ignored.
        if (in.click ? spot.contains(in.row, in.col) : (in.key == key::enter || in.key == key::escape)) break;
    }
    restore_cells(video, spot, under);
}

} // namespace quorel
