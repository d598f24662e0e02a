// SPDX-License-Identifier: MIT
// Any DSZLOG a driver may leave: one entry for each line that holds anything, and every result
// line fits from column 10 to column 79, ends with its outcome and holds no control character.
#include "fuzz_support.h"
#include "contract/transfer_log_line.h"
#include "main/transfer_complete.h"
#include "session/session.h"

#include <cctype>

using namespace quorel;

// Counts the lines of the input that hold a non-space character, parses the same bytes as a
// transfer log, and demands exactly one entry per counted line. Each entry is then formatted both
// as an upload and as a download, since the direction changes the outcome word. The resulting
// lines are checked for width, ending, column gaps and control characters, and the first failed
// check ends the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view log(reinterpret_cast<const char*>(data), size);
    std::size_t lines_with_fields = 0;
    for (std::size_t at = 0; at < log.size();) {
        // Without a final newline find() gives npos, which min() brings back to the end of the
        // log.
        const auto end = std::min(log.find('\n', at), log.size());
        for (std::size_t i = at; i < end; ++i)
            if (!std::isspace(static_cast<unsigned char>(log[i]))) {
                ++lines_with_fields;
                break;
            }
        at = end + 1;
    }
    const auto entries = parse_transfer_log(log);
    fuzz::check(entries.size() == lines_with_fields,
                std::to_string(entries.size()) + " entries from " + std::to_string(lines_with_fields) + " lines", log);
    for (const TransferLogEntry& entry : entries) {
        for (const Direction direction : {Direction::upload, Direction::download}) {
            const std::string line = transfer_file_line(entry, direction);
            // Columns 10 to 79 inclusive leave 79 - 10 + 1 = 70 characters.
            fuzz::check(line.size() <= 70, "a result line of " + std::to_string(line.size()) + " columns", log);
            const std::string outcome = !entry.success() ? "  failed" : direction == Direction::upload ? "  sent" : "  received";
            // The length is compared first because the unsigned subtraction would wrap round for a
            // line shorter than its outcome.
            fuzz::check(line.size() >= outcome.size() && line.compare(line.size() - outcome.size(), outcome.size(), outcome) == 0,
                        "\"" + line + "\" does not end with its outcome", log);
            fuzz::check(line.find(" bytes ") != std::string::npos && line.find(" cps  ") != std::string::npos,
                        "\"" + line + "\" runs its columns together", log);
            for (char c : line)
                fuzz::check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "a control character in a result line", log);
        }
    }
    return 0;
}
