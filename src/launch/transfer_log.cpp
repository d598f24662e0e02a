#include "launch/transfer_log.h"

#include <cctype>
#include <charconv>

namespace quorel {
namespace {

std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        const std::size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// A whole field of digits with an optional minus sign (DSZ writes -1 for "no serial number").
bool is_number(std::string_view field) {
    if (!field.empty() && field.front() == '-') field.remove_prefix(1);
    if (field.empty()) return false;
    for (char c : field)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

template <typename T> T number_of(std::string_view field) {
    T value = 0;
    std::from_chars(field.data(), field.data() + field.size(), value); // out of range: stays 0
    return value;
}

bool is_unit(std::string_view field) { return field == "bps" || field == "cps" || field == "errors"; }

// The name runs from the first field after the figures to the end of the line, so a name with
// blanks stays whole; DSZ's trailing serial number (a lone number) is not part of it.
TransferLogEntry entry_of(std::string_view line, const std::vector<std::string_view>& fields) {
    TransferLogEntry entry;
    entry.status = fields.front().front();
    int numbers_taken = 0;
    std::size_t i = 1;
    for (; i < fields.size() && (is_number(fields[i]) || is_unit(fields[i])); ++i) {
        if (!is_number(fields[i])) continue;
        switch (numbers_taken++) {
        case 0: entry.bytes = number_of<std::uint64_t>(fields[i]); break;
        case 1: entry.bps = number_of<unsigned long>(fields[i]); break;
        case 2: entry.cps = number_of<unsigned long>(fields[i]); break;
        case 3: entry.errors = number_of<unsigned long>(fields[i]); break;
        default: break;
        }
    }
    if (i == fields.size()) return entry;
    std::size_t last = fields.size() - 1;
    if (last > i && is_number(fields[last])) --last;
    const auto begin = static_cast<std::size_t>(fields[i].data() - line.data());
    const auto end = static_cast<std::size_t>(fields[last].data() - line.data()) + fields[last].size();
    entry.file = std::string(line.substr(begin, end - begin));
    return entry;
}

} // namespace

// DSZ writes an upper-case letter for a file that went through (Z, S, R, ...), E when the
// transfer failed with errors and L when the carrier was lost; anything else (a lower-case
// letter, a digit) is not a confirmed transfer either.
bool TransferLogEntry::success() const {
    return status >= 'A' && status <= 'Z' && status != 'E' && status != 'L';
}

std::vector<TransferLogEntry> parse_transfer_log(std::string_view log) {
    std::vector<TransferLogEntry> entries;
    while (!log.empty()) {
        const auto end = log.find('\n');
        const std::string_view line = log.substr(0, end);
        log.remove_prefix(end == std::string_view::npos ? log.size() : end + 1);
        const auto fields = fields_of(line);
        if (!fields.empty()) entries.push_back(entry_of(line, fields));
    }
    return entries;
}

} // namespace quorel
