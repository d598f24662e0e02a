// SPDX-License-Identifier: MIT
#include "contract/picked_files.h"

#include "contract/transfer_log_line.h"

namespace quorel {
namespace {

// The lines of `text`, each ending in a line feed (a last one without is a line too).
std::vector<std::string_view> lines_of(std::string_view text, std::size_t most) {
    std::vector<std::string_view> lines;
    // Takes in one line past `most` and no more, so a caller sees that the list is too long
    // without splitting all of it.
    while (!text.empty() && lines.size() <= most) {
        const auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        // A final line feed leaves `text` empty, so "a\nb\n" gives two lines, not three.
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Digits, one colon, digits: "8:12" passes, while "8:" and "8:1:2" do not, since only the first
// colon is exempt from the digit test.
bool is_identity(std::string_view id) {
    const auto colon = id.find(':');
    if (colon == 0 || colon == std::string_view::npos || colon + 1 == id.size()) return false;
    for (std::size_t i = 0; i < id.size(); ++i)
        if (i != colon && (id[i] < '0' || id[i] > '9')) return false;
    return true;
}

} // namespace

std::optional<int> list_drive(const std::function<bool(int)>& mapped) {
    for (int drive = 25; drive >= 0; --drive)
        if (!mapped(drive)) return drive;
    return std::nullopt;
}

std::string picked_list_argument(int drive) {
    std::string argument = "@A:\\";
    // Replaces the 'A' of the pattern; `drive` must be 0 to 25 to give a letter.
    argument[1] = static_cast<char>('A' + drive);
    argument += picked_list_name;
    return argument;
}

bool is_list_argument(std::string_view argument) { return !argument.empty() && argument.front() == '@'; }

std::string format_picked_list(const std::vector<PickedEntry>& entries) {
    std::string out;
    // The path is not encoded here, so it must not hold a line feed.
    for (const PickedEntry& entry : entries) out += entry.dos_path + "\n";
    return out;
}

// The "-" holds the place of an empty id, and the encoded host path has no blanks, so the first
// blank in a line ends the id.
std::string format_picked_identities(const std::vector<PickedEntry>& entries) {
    std::string out;
    for (const PickedEntry& entry : entries)
        out += (entry.id.empty() ? std::string("-") : entry.id) + " " + encoded_log_name(entry.host_path) + "\n";
    return out;
}

std::optional<std::vector<PickedEntry>> read_picked_files(std::string_view list, std::string_view identities,
                                                          std::string& error) {
    const std::vector<std::string_view> paths = lines_of(list, most_picked_files);
    const std::vector<std::string_view> ids = lines_of(identities, most_picked_files);
    if (paths.empty()) {
        error = "the list of files is empty";
        return std::nullopt;
    }
    // lines_of stops at one past the limit, so two overlong files of different lengths are
    // reported here and not as a mismatch.
    if (paths.size() > most_picked_files) {
        error = "the list holds more than " + std::to_string(most_picked_files) + " files";
        return std::nullopt;
    }
    if (ids.size() != paths.size()) {
        error = "the list of files and their identities do not match";
        return std::nullopt;
    }
    std::vector<PickedEntry> entries;
    entries.reserve(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string_view line = ids[i];
        const auto blank = line.find(' ');
        const std::string_view id = line.substr(0, blank);
        // A line needs an id, a blank and a host path: "8:12" alone is refused, and so is "8:12 "
        // with nothing after the blank.
        if (paths[i].empty() || blank == std::string_view::npos || blank + 1 == line.size() ||
            (id != "-" && !is_identity(id))) {
            error = "line " + std::to_string(i + 1) + " of the list of files is not well formed";
            return std::nullopt;
        }
        entries.push_back(PickedEntry{std::string(paths[i]), decoded_log_name(line.substr(blank + 1)),
                                      id == "-" ? std::string() : std::string(id)});
    }
    return entries;
}

} // namespace quorel
