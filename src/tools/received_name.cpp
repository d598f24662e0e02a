#include "tools/received_name.h"

#include "host/drives/dos_names.h"
#include "launch/protocol_table.h"
#include "main/config_file.h"

namespace quorel {

namespace {

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f; }

} // namespace

bool is_reserved_name(std::string_view name) {
    if (equal_ignoring_case(name, config_name) || equal_ignoring_case(name, config_temporary_name))
        return true;
    for (const auto& entry : protocol_table) {
        const std::string driver(entry.driver);
        for (const std::string& tried : {driver, driver + ".com", driver + ".exe"})
            if (equal_ignoring_case(name, tried))
                return true;
    }
    return false;
}

std::string safe_received_name(std::string_view sent) {
    std::string name;
    bool leading = true;
    for (char c : sent) {
        if (is_control(static_cast<unsigned char>(c)) || (leading && c == '.'))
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
