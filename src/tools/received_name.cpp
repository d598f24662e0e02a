// SPDX-License-Identifier: MIT
#include "tools/received_name.h"

#include "host/drives/dos_names.h"
#include "host/process/run_rule.h"
#include "launch/protocol_table.h"
#include "main/config_file.h"

namespace quorel {

namespace {

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f; }

// quorel.tmp, and the names the configuration is written under before it is renamed into
// place (QUOREL00.TMP to QUOREL99.TMP).
bool is_config_temporary(std::string_view name) {
    if (equal_ignoring_case(name, "quorel.tmp"))
        return true;
    const std::size_t stem = config_temporary_stem.size();
    if (name.size() != stem + 6 || !equal_ignoring_case(name.substr(0, stem), config_temporary_stem))
        return false;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return digit(name[stem]) && digit(name[stem + 1]) && equal_ignoring_case(name.substr(stem + 2), ".tmp");
}

} // namespace

bool is_reserved_name(std::string_view name) {
    if (equal_ignoring_case(name, config_name) || is_config_temporary(name))
        return true;
    for (const auto& entry : protocol_table)
        for (const std::string& tried : run_rule_names(entry.driver))
            if (equal_ignoring_case(name, tried))
                return true;
    return false;
}

std::string safe_received_name(std::string_view sent) {
    std::string name;
    bool leading = true;
    for (char c : sent) {
        // A backslash would end the name where Quorel shows it as a DOS path (C:\DIR\NAME).
        if (is_control(static_cast<unsigned char>(c)) || c == '\\' || (leading && c == '.'))
            name += '_';
        else
            name += c;
        leading = leading && c == '.';
    }
    if (name.empty())
        return "received";
    if (is_reserved_name(name))
        return numbered_name(name, 1);
    return name;
}

std::string numbered_name(std::string_view name, int n) {
    return std::string(name) + "." + std::to_string(n);
}

} // namespace quorel
