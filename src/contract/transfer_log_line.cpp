// SPDX-License-Identifier: MIT
#include "contract/transfer_log_line.h"

#include "contract/safe_text.h"

#include <cctype>
#include <charconv>
#include <cstdio>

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

// A figure is a plain count: no sign, nothing after the digits, small enough to hold.
std::optional<std::uint64_t> figure(std::string_view field) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc{} || end != field.data() + field.size() || field.front() == '-') return std::nullopt;
    return value;
}

bool is_unit(std::string_view field) { return field == "bps" || field == "cps" || field == "errors"; }

bool dsz_layout(const std::vector<std::string_view>& fields) {
    return fields.size() >= 8 && fields[3] == "bps" && fields[5] == "cps" && fields[7] == "errors";
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The figures, and the index of the first field after them.
std::size_t read_figures(const std::vector<std::string_view>& fields, TransferLogEntry& entry) {
    if (dsz_layout(fields)) {
        entry.bytes = figure(fields[1]);
        entry.bps = figure(fields[2]);
        entry.cps = figure(fields[4]);
        entry.errors = figure(fields[6]);
        std::size_t i = 8;
        for (int extra = 0; extra < 2 && i < fields.size() && is_number(fields[i]); ++extra) ++i; // flows, block
        return i;
    }
    std::optional<std::uint64_t>* const in_order[] = {&entry.bytes, &entry.bps, &entry.cps, &entry.errors};
    std::size_t taken = 0;
    std::size_t i = 1;
    for (; i < fields.size() && (is_number(fields[i]) || is_unit(fields[i])); ++i) {
        if (is_unit(fields[i])) continue;
        if (taken < std::size(in_order)) *in_order[taken] = figure(fields[i]);
        ++taken;
    }
    return i;
}

TransferLogEntry entry_of(std::string_view line, const std::vector<std::string_view>& fields) {
    TransferLogEntry entry;
    entry.status = fields.front().front();
    const std::size_t i = read_figures(fields, entry);
    if (i == fields.size()) return entry;
    std::size_t last = fields.size() - 1;
    if (last > i && fields[last].front() == '-' && is_number(fields[last])) --last;
    const auto begin = static_cast<std::size_t>(fields[i].data() - line.data());
    const auto end = static_cast<std::size_t>(fields[last].data() - line.data()) + fields[last].size();
    entry.file = decoded_log_name(line.substr(begin, end - begin));
    return entry;
}

std::string figure_text(const std::optional<std::uint64_t>& value, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%*llu", width, static_cast<unsigned long long>(value.value_or(0)));
    return text;
}

} // namespace

std::string format_transfer_log_line(const TransferLogEntry& entry) {
    // DSZ's own columns; the flow count (0) and block size (1024) are there for programs that
    // read DSZ logs by position.
    const char letter = entry.status >= 'A' && entry.status <= 'Z' ? entry.status : 'E';
    std::string line(1, letter);
    line += ' ' + figure_text(entry.bytes, 6) + ' ' + figure_text(entry.bps, 5) + " bps " +
            figure_text(entry.cps, 4) + " cps " + figure_text(entry.errors, 3) + " errors     0 1024 ";
    line += encoded_log_name(entry.file);
    line += '\n';
    return line;
}

std::string encoded_log_name(std::string_view name) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    const auto escape = [&](std::string_view bytes) {
        for (const char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    };
    for (std::size_t i = 0; i < name.size();) {
        const LeadingCharacter c = leading_character(name.substr(i), TextEncoding::utf8);
        const std::string_view bytes = name.substr(i, c.length);
        const auto first = static_cast<unsigned char>(bytes.front());
        // Blanks too: the reader splits a line at blanks, and one at either end of a name, or
        // a name ending in a blank and a number, would not come back whole. A byte that is no
        // UTF-8 character stays unless it is a C1 control itself (a single-byte code page).
        const bool lone_byte = c.length == 1 && first >= 0x80;
        if (first == ' ' || first == '%' || (!c.safe && !(lone_byte && first >= 0xA0)))
            escape(bytes);
        else
            out += bytes;
        i += c.length;
    }
    return out;
}

// DSZ writes an upper-case letter for a file that went through (Z, S, R, ...), E when the
// transfer failed with errors and L when the carrier was lost; anything else (a lower-case
// letter, a digit) is not a confirmed transfer either.
bool TransferLogEntry::success() const {
    return status >= 'A' && status <= 'Z' && status != 'E' && status != 'L';
}

std::string decoded_log_name(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '%' && i + 2 < name.size() && hex_value(name[i + 1]) >= 0 && hex_value(name[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(name[i + 1]) * 16 + hex_value(name[i + 2]));
            i += 2;
        } else {
            out += name[i];
        }
    }
    return out;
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
