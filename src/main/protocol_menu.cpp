// SPDX-License-Identifier: MIT
#include "main/protocol_menu.h"

#include "session/paths.h"

#include <algorithm>
#include <array>

namespace quorel {

namespace {

// The index is the letter's distance from 'a', so 'a' is entry 0 and 'j' entry 9; reordering the
// entries changes what a configured letter shows.
constexpr std::array<const char*, 10> protocol_line_texts{
    ")   CModem", ")   JModem", ")   Kermit",   ")   K9XModem", ")   Lynx",
    ")   MegaLink", ")   Super8k", ")   YModem", ")   ZModem", ")   MPt"};

bool is_protocol_letter(char c) { return c >= 'a' && c <= 'j'; }

} // namespace

std::string build_protocol_menu(std::string_view letters, ProtocolMenu& menu) {
    // A hand-edited file may hold more letters than the list has room for: the rest are left out.
    const std::string_view used = letters.substr(0, std::min(letters.size(), max_protocol_lines));
    menu.lines.clear();
    for (std::size_t i = 0; i < used.size(); ++i) {
        std::string line(1, static_cast<char>('A' + i));
        // A letter outside a to j still gets its line, with no text after it, so lines and key
        // characters stay in step.
        if (is_protocol_letter(used[i])) line += protocol_line_texts[static_cast<std::size_t>(used[i] - 'a')];
        menu.lines.push_back(line);
    }
    menu.lines.push_back("X) Change paths    ");
    // Position i here belongs to line i: letters "ac" give "acx" beside the lines for CModem,
    // Kermit and the paths.
    menu.keys = std::string(used) + 'x';
    return menu.keys;
}

char choose_protocol(Session& session, Direction direction) {
    const ProtocolMenu& menu = session.protocol_menu;
    const int n = static_cast<int>(menu.keys.size());
    for (;;) {
        const int k = pick_list(session.kit, 9, 27, menu.lines, 1, {key::escape}, "Select Protocol");
        // Choices count from 1: with keys "acx", 3 is the path line and 1 stands for keys[0].
        if (k == n) {
            change_path(session, direction);
            continue;
        }
        if (k <= 0 || k > n) return 0;
        const char letter = menu.keys[static_cast<std::size_t>(k - 1)];
        return is_protocol_letter(letter) ? letter : 0;
    }
}

} // namespace quorel
