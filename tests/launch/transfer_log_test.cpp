// Reading the drivers' DSZLOG lines.
#include "launch/transfer_log.h"

#include <gtest/gtest.h>

namespace quorel {
namespace {

// Hands log text straight to parse_transfer_log and checks the entries that come back. A table of
// single lines drives one parameterised test, each case keeping the line beside the six values
// expected from it. The remaining tests cover a text of several lines and the rule by which
// success() reads the status letter.
struct LogCase {
    const char* label;
    const char* line;
    char status;
    // Needs 64 bits: one case expects 5000000000, more than the 4294967295 a 32-bit count can
    // hold.
    std::uint64_t bytes;
    unsigned long bps, cps, errors;
    const char* file;
};

// The name is what remains after the numbers: in name_with_blanks the 0 and 1024 after the errors
// are passed over, and the blanks inside the name are kept. A closing -1 or carriage return is not
// part of it, and numbers that are missing read as 0.
const LogCase log_cases[] = {
    // DSZ's own layout: flow stops, block size and serial number follow the errors.
    {"dsz_layout", "Z  46532 19200 bps 1854 cps   0 errors    82 1024 C:\\DL\\FILE.ZIP -1", 'Z', 46532, 19200,
     1854, 0, "C:\\DL\\FILE.ZIP"},
    {"name_last", "S 1024 9600 bps 960 cps 3 errors C:\\UP\\X.ZIP", 'S', 1024, 9600, 960, 3, "C:\\UP\\X.ZIP"},
    {"without_unit_words", "R 2048 2400 230 1 A.TXT", 'R', 2048, 2400, 230, 1, "A.TXT"},
    {"error_status", "E     0  2400 bps    0 cps  10 errors     0 1024 B.ARC -1", 'E', 0, 2400, 0, 10, "B.ARC"},
    {"carrier_lost_with_crlf", "L 512 2400 bps 50 cps 0 errors C.DAT\r", 'L', 512, 2400, 50, 0, "C.DAT"},
    {"name_with_blanks", "Z 300 9600 bps 900 cps 0 errors 0 1024 /srv/up/my file; $x.txt", 'Z', 300, 9600, 900,
     0, "/srv/up/my file; $x.txt"},
    {"name_with_blanks_and_serial", "Z 300 9600 bps 900 cps 0 errors 0 1024 C:\\UP\\A B.ZIP -1", 'Z', 300, 9600,
     900, 0, "C:\\UP\\A B.ZIP"},
    {"numbers_missing", "Z BIG.ZIP", 'Z', 0, 0, 0, 0, "BIG.ZIP"},
    {"past_four_gigabytes", "Z 5000000000 38400 bps 3800 cps 0 errors HUGE.BIN", 'Z', 5000000000ULL, 38400, 3800,
     0, "HUGE.BIN"},
};

// Failures name the case, not its bytes.
void PrintTo(const LogCase& c, std::ostream* os) { *os << c.label; }

class LogLine : public testing::TestWithParam<LogCase> {};

TEST_P(LogLine, FieldsAreRead) {
    const LogCase& c = GetParam();
    const auto entries = parse_transfer_log(c.line);
    // The checks below index entries[0], so any other count must stop the test here.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].status, c.status);
    EXPECT_EQ(entries[0].bytes, c.bytes);
    EXPECT_EQ(entries[0].bps, c.bps);
    EXPECT_EQ(entries[0].cps, c.cps);
    EXPECT_EQ(entries[0].errors, c.errors);
    EXPECT_EQ(entries[0].file, c.file);
}

// The labels become part of the test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Lines, LogLine, testing::ValuesIn(log_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(TransferLog, OneEntryPerLineSkippingBlankLines) {
    // Four lines, of which one is empty and one holds three blanks, so two entries remain.
    const auto entries = parse_transfer_log("Z 10 2400 bps 1 cps 0 errors A.ZIP\n\n   \nE 0 2400 bps 0 cps 9 errors B.ZIP\n");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].file, "A.ZIP");
    EXPECT_EQ(entries[1].file, "B.ZIP");
    EXPECT_TRUE(parse_transfer_log("").empty());
    EXPECT_TRUE(parse_transfer_log("\n \n").empty());
}

TEST(TransferLog, SuccessIsAnUpperCaseLetterOtherThanErrorOrLostCarrier) {
    struct {
        char status;
        // A appears in none of the sample lines and still counts as success, so the rule is not a
        // list of known letters.
        bool success;
    } const cases[] = {{'Z', true}, {'S', true}, {'R', true}, {'A', true}, {'E', false},
                       {'L', false}, {'z', false}, {'e', false}, {'1', false}, {'\0', false}};
    for (const auto& c : cases) {
        TransferLogEntry entry;
        entry.status = c.status;
        // Printed as a number, because the zero status has no visible character.
        EXPECT_EQ(entry.success(), c.success) << "status " << int(c.status);
    }
}

} // namespace
} // namespace quorel
