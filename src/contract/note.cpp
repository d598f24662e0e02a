// SPDX-License-Identifier: MIT
#include "contract/note.h"

#include "contract/safe_text.h"

namespace quorel {

// Makes the one-line note of a driver and finds the line to show in a note read back, both through
// safe_text; note_text cuts after cleaning, so the limit counts the bytes of the cleaned text.
std::string note_text(std::string_view driver, std::string_view message) {
    std::string line = safe_text(std::string(driver) + ": " + std::string(message), TextEncoding::utf8, '?');
    return cut_to_bytes(line, most_note_line_bytes);
}

std::string last_note_line(std::string_view note) {
    while (!note.empty()) {
        const auto start = note.rfind('\n');
        std::string_view line = start == std::string_view::npos ? note : note.substr(start + 1);
        note = note.substr(0, start == std::string_view::npos ? 0 : start);
        // Done before safe_text, so a '\r' at the end goes instead of turning into '?'.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.empty()) continue;
        return safe_text(line, TextEncoding::utf8, '?');
    }
    return {};
}

} // namespace quorel
