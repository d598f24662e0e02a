// SPDX-License-Identifier: MIT
#include "main/tool_messages.h"

#include "launch/launch_screen.h"

#include <algorithm>

namespace quorel {

namespace {

constexpr int first_text_row = 1;
// Row 0 is kept for the title and the last row for the position and keys; on 25 rows the text gets
// rows 1 to 23.
constexpr int last_text_row = screen_rows - 2;
constexpr int page_rows = last_text_row - first_text_row + 1;

} // namespace

std::vector<std::string> tool_message_lines(std::string_view tool_text, std::string_view driver_note) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < tool_text.size()) {
        auto end = tool_text.find('\n', at);
        // A last line without a newline runs to the end of the text; stepping past that end then
        // stops the loop.
        if (end == std::string_view::npos) end = tool_text.size();
        const std::string_view line = tool_text.substr(at, end - at);
        // The kept text is safe already; here it only turns into what the PC can show.
        lines.push_back(utf8_to_cp437(line).value_or(std::string(line)));
        at = end + 1;
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    // The driver's note ends the text; a driver that also wrote it among its messages leaves
    // it there once.
    if (!driver_note.empty()) {
        std::string note = utf8_to_cp437(driver_note).value_or(std::string(driver_note));
        // Both sides are in CP437 by now, so they compare alike. Only the last line is checked;
        // the same words further up do not keep the note out.
        if (lines.empty() || lines.back() != note) lines.push_back(std::move(note));
    }
    return lines;
}

void show_tool_messages(Session& session, const std::vector<std::string>& lines) {
    Kit& kit = session.kit;
    const std::uint8_t normal = session.screen.attr.normal;
    const int count = static_cast<int>(lines.size());
    const int last_top = std::max(0, count - page_rows);
    int top = last_top;
    for (;;) {
        // Each pass redraws the whole screen, so a shorter line leaves nothing of a longer one
        // behind.
        clear_screen(session.screen, normal);
        put_text(session.screen, 0, (screen_cols - static_cast<int>(tool_messages_title.size())) / 2,
                 tool_messages_title, session.screen.attr.selection);
        for (int row = 0; row < page_rows && top + row < count; ++row) {
            std::string text = lines[static_cast<std::size_t>(top + row)];
            if (text.size() > static_cast<std::size_t>(screen_cols)) text.resize(static_cast<std::size_t>(screen_cols));
            put_text(session.screen, first_text_row + row, 0, text, normal);
        }
        const int shown_last = std::min(top + page_rows, count);
        const std::string where = "Lines " + std::to_string(count == 0 ? 0 : top + 1) + "-" +
                                  std::to_string(shown_last) + " of " + std::to_string(count) + "    ";
        put_text(session.screen, screen_rows - 1, 0, where + std::string(tool_messages_help), normal);
        const int key = get_key(kit);
        if (key == 27 || key == 13 || key == 'l' || key == 'L') return;
        // Movement keys are compared as negated scan codes, apart from the positive character
        // codes above. Each move is held between 0 and last_top: PgDn from 10 with last_top 23
        // stops at 23, not 33.
        if (key == -scan::up) top = std::max(0, top - 1);
        else if (key == -scan::down) top = std::min(last_top, top + 1);
        else if (key == -scan::page_up) top = std::max(0, top - page_rows);
        else if (key == -scan::page_down) top = std::min(last_top, top + page_rows);
        else if (key == -scan::home) top = 0;
        else if (key == -scan::end) top = last_top;
    }
}

} // namespace quorel
