// SPDX-License-Identifier: MIT
#include "contract/reserved_names.h"

#include "contract/safe_text.h"

namespace quorel {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// quorel.tmp, and QUOREL00.TMP to QUOREL99.TMP.
bool is_config_temporary(std::string_view name) {
    if (same_ignoring_case(name, "quorel.tmp")) return true;
    const std::size_t stem = config_temporary_stem.size();
    if (name.size() != stem + 6 || !same_ignoring_case(name.substr(0, stem), config_temporary_stem)) return false;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return digit(name[stem]) && digit(name[stem + 1]) && same_ignoring_case(name.substr(stem + 2), ".tmp");
}

} // namespace

std::vector<std::string> run_rule_names(std::string_view name) {
    if (name.find('.') != std::string_view::npos) return {std::string(name)};
    return {std::string(name) + ".com", std::string(name) + ".exe", std::string(name)};
}

bool is_reserved_name(std::string_view name) {
    if (same_ignoring_case(name, config_file_name) || is_config_temporary(name)) return true;
    for (std::string_view driver : driver_names)
        for (const std::string& tried : run_rule_names(driver))
            if (same_ignoring_case(name, tried)) return true;
    return false;
}

std::string safe_received_name(std::string_view sent, const std::vector<std::string>& also_reserved) {
    // Decoded first, so that what is left is whole characters: a control or a byte that is not
    // part of one becomes '_' as a whole.
    const std::string whole = safe_text(sent, TextEncoding::utf8, '_');
    std::string name;
    bool leading = true;
    for (const char c : whole) {
        // A backslash would end the name where Quorel shows it as a DOS path (C:\DIR\NAME).
        name += c == '\\' || (leading && c == '.') ? '_' : c;
        leading = leading && c == '.';
    }
    if (name.empty()) return "received";
    bool reserved = is_reserved_name(name);
    for (const std::string& other : also_reserved) reserved = reserved || same_ignoring_case(name, other);
    return reserved ? numbered_name(name, 1) : name;
}

std::string numbered_name(std::string_view name, int n) { return std::string(name) + "." + std::to_string(n); }

} // namespace quorel
