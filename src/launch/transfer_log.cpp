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

TransferLogEntry entry_of(const std::vector<std::string_view>& fields) {
    TransferLogEntry entry;
    entry.status = fields.front().front();
    int numbers_taken = 0;
    for (std::size_t i = 1; i < fields.size(); ++i) {
        const std::string_view field = fields[i];
        if (!is_number(field)) {
            if (field != "bps" && field != "cps" && field != "errors") entry.file = std::string(field);
            continue;
        }
        switch (numbers_taken++) {
        case 0: entry.bytes = number_of<std::uint64_t>(field); break;
        case 1: entry.bps = number_of<unsigned long>(field); break;
        case 2: entry.cps = number_of<unsigned long>(field); break;
        case 3: entry.errors = number_of<unsigned long>(field); break;
        default: break;
        }
    }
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
        if (!fields.empty()) entries.push_back(entry_of(fields));
    }
    return entries;
}

} // namespace quorel
