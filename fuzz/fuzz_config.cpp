// SPDX-License-Identifier: MIT
// quorel.cfg with any bytes: start-up reads it (or replaces it through the setup dialog) and
// the program either reaches the main menu or ends with the corrupted-file code that fits.
// The lines the reader gives are checked against the reading rules: at most 279 bytes a read,
// one line feed (or else one carriage return) taken off, a NUL ending the value.
#include "fuzz_support.h"
#include "main/config_file.h"
#include "support/scenario.h"

#include <optional>

using namespace quorel;

namespace {

// The lines after the header as the rules read them.
std::vector<std::string> expected_lines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t at = config_lines_offset;
    while (at < bytes.size() && lines.size() < 3) {
        std::size_t length = 0;
        while (at + length < bytes.size() && length < config_line_buffer - 1) {
            ++length;
            if (bytes[at + length - 1] == '\n') break;
        }
        std::string line(bytes.substr(at, length));
        at += length;
        if (auto nul = line.find('\0'); nul != std::string::npos) line.resize(nul);
        if (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool version_matches(std::string_view bytes) {
    return bytes.size() >= config_lines_offset && bytes.substr(config_version_offset, 4) == config_version;
}

void check_reader(std::string_view bytes) {
    test::Scenario scenario;
    fuzz::write_bytes(scenario.c_root / "quorel.cfg", bytes);
    Dos& dos = scenario.dos();
    int handle = -1;
    fuzz::check(dos.open(config_name, OpenMode::read, handle) == dos_error::none, "quorel.cfg does not open", bytes);
    const bool matches = config_version_matches(dos, handle);
    fuzz::check(matches == version_matches(bytes), "the version check disagrees with bytes 35 to 38", bytes);
    if (matches) {
        ConfigLineReader reader(dos, handle);
        for (const std::string& expected : expected_lines(bytes)) {
            const std::optional<std::string> line = reader.next_line();
            fuzz::check(line.has_value(), "a line of the file was not read", bytes);
            fuzz::check(*line == expected, "a line was read as \"" + *line + "\"", bytes);
        }
    }
    dos.close(handle);
}

void check_start_up(std::string_view bytes) {
    test::Scenario scenario;
    fuzz::write_bytes(scenario.c_root / "quorel.cfg", bytes);
    const bool matches = version_matches(bytes);
    // Another version runs the setup: both paths left empty (the current drive), Quit at once.
    if (!matches) scenario.keys().press(test::keys::enter).press(test::keys::enter).type("q");
    scenario.keys().press(test::keys::escape);
    int status = -1;
    try {
        status = scenario.run();
    } catch (const test::ScriptExhausted& e) {
        fuzz::fail(std::string("start-up waited for a key it should not need:\n") + e.what(), bytes);
    }
    if (!matches) {
        fuzz::check(status == 0, "the setup did not lead to the main menu", bytes);
        fuzz::check(fuzz::read_bytes(scenario.c_root / "quorel.cfg") == test::config_bytes("", "C:", "C:"),
                    "the setup did not write the file it asked for", bytes);
        return;
    }
    const std::size_t lines = expected_lines(bytes).size();
    const int expected = lines == 0 ? 252 : lines == 1 ? 251 : lines == 2 ? 250 : 0;
    fuzz::check(status == expected, "exit status " + std::to_string(status) + ", expected " + std::to_string(expected),
                bytes);
    fuzz::check(fuzz::read_bytes(scenario.c_root / "quorel.cfg") == bytes, "start-up changed a file of our version",
                bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check_reader(bytes);
    check_start_up(bytes);
    return 0;
}
