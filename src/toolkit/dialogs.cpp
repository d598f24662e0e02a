#include "toolkit/kit_detail.h"

#include <algorithm>

namespace quorel {
using namespace kit_detail;

namespace {

std::vector<std::string_view> lines_of(std::string_view message) {
    std::vector<std::string_view> lines;
    for (;;) {
        const auto end = message.find('\n');
        lines.push_back(message.substr(0, end));
        if (end == std::string_view::npos) return lines;
        message.remove_prefix(end + 1);
    }
}

struct ButtonRow {
    int row = 0;
    std::vector<int> cols; // where each button's label starts
    std::vector<int> hot;  // the hot letter's position in each button's text
};

void draw_buttons(Video& video, const ButtonRow& layout, const std::vector<std::string>& buttons, int selected,
                  const WindowColors& colors) {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const bool lit = static_cast<int>(i) == selected;
        const std::uint8_t attr = lit ? colors.highlight : colors.text;
        const int col = layout.cols[i];
        put_text(video, layout.row, col, " " + buttons[i] + " ", attr, screen_cols - 1);
        if (!lit && layout.hot[i] >= 0)
            put(video, layout.row, col + 1 + layout.hot[i],
                static_cast<std::uint8_t>(buttons[i][static_cast<std::size_t>(layout.hot[i])]), colors.bright);
    }
}

int button_under(const ButtonRow& layout, const std::vector<std::string>& buttons, int row, int col) {
    if (row != layout.row) return -1;
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (col >= layout.cols[i] && col < layout.cols[i] + static_cast<int>(buttons[i].size()) + 2)
            return static_cast<int>(i);
    return -1;
}

// A framed dialog with the message centred above a row of buttons: the chosen button's index
// from 0, -1 for Esc.
int run_dialog(Kit& kit, int row, int col, std::string_view message, const std::vector<std::string>& buttons,
               int preselected) {
    const CursorKeeper cursor(kit.machine.video);
    const std::vector<std::string_view> lines = lines_of(message);
    int widest = 0;
    for (std::string_view line : lines) widest = std::max(widest, static_cast<int>(line.size()));
    int buttons_width = 0;
    for (const std::string& b : buttons) buttons_width += static_cast<int>(b.size()) + 2;
    buttons_width += 2 * std::max(0, static_cast<int>(buttons.size()) - 1);
    const int height = static_cast<int>(lines.size()) + 4;
    const int width = std::max(widest, buttons_width) + 6;
    const Rect box = place_box(kit, row, col, height, width);
    const WindowColors& colors = kit.dialog_colors;
    if (open_popup_with(kit, box, {}, colors) == 0) return -1;

    Video& video = kit.machine.video;
    const int inside_width = box.width() - 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int length = static_cast<int>(lines[i].size());
        put_text(video, box.top + 1 + static_cast<int>(i), box.left + 1 + std::max(0, (inside_width - length) / 2),
                 lines[i], colors.text, box.right - 1);
    }
    ButtonRow layout;
    layout.row = box.bottom - 1;
    int at = box.left + 1 + std::max(0, (inside_width - buttons_width) / 2);
    for (const std::string& b : buttons) {
        layout.cols.push_back(at);
        layout.hot.push_back(hot_letter(b));
        at += static_cast<int>(b.size()) + 4;
    }

    const int n = static_cast<int>(buttons.size());
    int selected = std::clamp(preselected - 1, 0, std::max(0, n - 1));
    int result = -1;
    for (;;) {
        draw_buttons(video, layout, buttons, selected, colors);
        const Input in = read_input(kit);
        if (in.click) {
            const int under = button_under(layout, buttons, in.row, in.col);
            if (under < 0) continue;
            result = under;
            break;
        }
        if (in.key == key::escape) break;
        if (in.key == key::enter && n > 0) {
            result = selected;
            break;
        }
        if (n == 0) continue;
        if (in.key == key::left || in.key == -scan::tab) {
            selected = (selected + n - 1) % n;
            continue;
        }
        if (in.key == key::right || in.key == 9) {
            selected = (selected + 1) % n;
            continue;
        }
        for (int i = 0; i < n && result < 0; ++i)
            if (layout.hot[static_cast<std::size_t>(i)] >= 0 &&
                is_hot_key(in.key, buttons[static_cast<std::size_t>(i)][static_cast<std::size_t>(layout.hot[static_cast<std::size_t>(i)])]))
                result = i;
        if (result >= 0) break;
    }
    close_popup(kit);
    return result;
}

} // namespace

int button_box(Kit& kit, int row, int col, std::string_view message, const std::vector<std::string>& buttons,
               int preselected) {
    return run_dialog(kit, row, col, message, buttons, preselected) + 1;
}

int message_box(Kit& kit, int row, int col, std::string_view message) {
    return run_dialog(kit, row, col, message, {"OK"}, 1) < 0 ? key::escape : key::enter;
}

int yes_no_box(Kit& kit, int row, int col, std::string_view question, int preselected) {
    return run_dialog(kit, row, col, question, {"No", "Yes"}, preselected) + 1;
}

void wait_enter(Kit& kit) {
    static constexpr std::string_view prompt = " Press ENTER ";
    const Window& w = current_window(kit);
    const Rect r = rect_of(w);
    const int length = static_cast<int>(prompt.size());
    const Rect spot{r.bottom, r.left + std::max(0, (r.width() - length) / 2), r.bottom,
                    std::min(r.right, r.left + std::max(0, (r.width() - length) / 2) + length - 1)};
    Video& video = kit.machine.video;
    const std::vector<Cell> under = save_cells(video, spot);
    put_text(video, spot.top, spot.left, prompt, w.colors.bright, spot.right);
    for (;;) {
        const Input in = read_input(kit);
        if (in.click ? spot.contains(in.row, in.col) : (in.key == key::enter || in.key == key::escape)) break;
    }
    restore_cells(video, spot, under);
}

} // namespace quorel
