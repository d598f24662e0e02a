// SPDX-License-Identifier: MIT
#include "drivers/lib/kermit_transactions.h"

#include "drivers/lib/lrzsz_transcript.h"

namespace quorel {

namespace {

// Takes the last comma-separated field off `line`.
bool take_last_field(std::string_view& line, std::string_view& field) {
    // With no comma left it returns false and changes neither view, so the caller can drop the
    // whole line.
    const auto comma = line.rfind(',');
    if (comma == std::string_view::npos) return false;
    field = line.substr(comma + 1);
    line = line.substr(0, comma);
    return true;
}

// Takes the first comma-separated field off `line`.
bool take_first_field(std::string_view& line, std::string_view& field) {
    const auto comma = line.find(',');
    if (comma == std::string_view::npos) return false;
    field = line.substr(0, comma);
    line = line.substr(comma + 1);
    return true;
}

} // namespace

// A path may hold commas, so each line is read from both ends: three fields come off the front,
// three off the back, and what remains is the path. The example line in the header gives the key
// "RECV,/path/of/file" with size 30000 and ok true.
std::unordered_map<std::string, KermitTransaction> parse_kermit_transactions(std::string_view log) {
    std::unordered_map<std::string, KermitTransaction> out;
    while (!log.empty()) {
        const auto end = log.find('\n');
        std::string_view line = log.substr(0, end);
        // The line is taken off before any check, so that each continue below still moves on. A
        // last line without a newline needs its own case: npos + 1 wraps to 0 and the loop would
        // not end.
        log.remove_prefix(end == std::string_view::npos ? log.size() : end + 1);
        // The last field is quoted and may hold commas: the status comes before its opening.
        const auto quote = line.rfind(",\"");
        if (quote == std::string_view::npos) continue;
        line = line.substr(0, quote);
        std::string_view date, time, direction, status, type, size_text;
        if (!take_first_field(line, date) || !take_first_field(line, time) || !take_first_field(line, direction))
            continue;
        if (!take_last_field(line, status) || !take_last_field(line, type) || !take_last_field(line, size_text))
            continue;
        std::string_view digits = size_text;
        const auto size = leading_number(digits);
        // The size must be digits to its end: "30000x" drops the line, and so does a number of 20
        // digits, as leading_number leaves the last one behind.
        if (!size || !digits.empty()) continue;
        std::string key(direction);
        key += ',';
        // The path, commas and all; one holding a comma is quoted, its quotes doubled.
        if (line.size() >= 2 && line.front() == '"' && line.back() == '"') {
            const std::string_view inner = line.substr(1, line.size() - 2);
            for (std::size_t i = 0; i < inner.size(); ++i) {
                key += inner[i];
                // Of two quotes in a row the second is skipped, so a""b becomes a"b; a lone quote
                // is kept.
                if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
            }
        } else {
            key += line;
        }
        out[key] = KermitTransaction{*size, status == "OK"};
    }
    return out;
}

bool kermit_received_whole(const std::unordered_map<std::string, KermitTransaction>& log, std::string_view path,
                           std::uint64_t size) {
    const auto found = log.find("RECV," + std::string(path));
    return found != log.end() && found->second.ok && found->second.size == size;
}

bool kermit_sent_whole(const std::unordered_map<std::string, KermitTransaction>& log, std::string_view path) {
    // The size is not compared here: the OK alone decides.
    const auto found = log.find("SEND," + std::string(path));
    return found != log.end() && found->second.ok;
}

} // namespace quorel
