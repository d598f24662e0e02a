// SPDX-License-Identifier: MIT
// Reading the drivers' DSZLOG lines.
#include "contract/transfer_log_line.h"

#include <gtest/gtest.h>

namespace quorel {
namespace {

using Figure = std::optional<std::uint64_t>;
constexpr Figure none = std::nullopt;

struct LogCase {
    const char* label;
    const char* line;
    char status;
    Figure bytes, bps, cps, errors;
    const char* file;
};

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
    {"numbers_missing", "Z BIG.ZIP", 'Z', none, none, none, none, "BIG.ZIP"},
    {"past_four_gigabytes", "Z 5000000000 38400 bps 3800 cps 0 errors HUGE.BIN", 'Z', 5000000000ULL, 38400, 3800,
     0, "HUGE.BIN"},
    // The drivers write no serial number: a name that ends in a number, or is made of
    // numbers, keeps them.
    {"name_ending_in_a_number", "R 10 9600 bps 5 cps 0 errors 0 1024 C:\\DL\\REPORT 2", 'R', 10, 9600, 5, 0,
     "C:\\DL\\REPORT 2"},
    {"name_of_numbers", "R 10 9600 bps 5 cps 0 errors 0 1024 2024 07", 'R', 10, 9600, 5, 0, "2024 07"},
    // Figures that are not plain counts are unknown, and never become part of the name.
    {"garbled_figures", "Z 12x 9600 bps fast cps 0 errors 0 1024 A.ZIP", 'Z', none, 9600, none, 0, "A.ZIP"},
    {"negative_figures", "Z -5 9600 bps -1 cps -3 errors 0 1024 A.ZIP", 'Z', none, 9600, none, none, "A.ZIP"},
    {"huge_figures", "Z 99999999999999999999999 9600 bps 18446744073709551615 cps 0 errors 0 1024 A.ZIP", 'Z',
     none, 9600, 18446744073709551615ULL, 0, "A.ZIP"},
    // The drivers' safe form of a name: %XX for control characters, DEL and '%'.
    {"encoded_name", "R 1 9600 bps 1 cps 0 errors 0 1024 C:\\DL\\A%0AZ 9 9 bps 9 cps 0 errors FAKE%25.ZIP", 'R', 1,
     9600, 1, 0, "C:\\DL\\A\nZ 9 9 bps 9 cps 0 errors FAKE%.ZIP"},
    {"encoded_escape_and_delete", "R 1 9600 bps 1 cps 0 errors 0 1024 %1b]0;title%07%7F.TXT", 'R', 1, 9600, 1, 0,
     "\x1b]0;title\x07\x7f.TXT"},
    {"percent_without_two_hex_digits", "R 1 9600 bps 1 cps 0 errors 0 1024 100% %4 %G1 END%", 'R', 1, 9600, 1, 0,
     "100% %4 %G1 END%"},
};

// Failures name the case, not its bytes.
void PrintTo(const LogCase& c, std::ostream* os) { *os << c.label; }

class LogLine : public testing::TestWithParam<LogCase> {};

TEST_P(LogLine, FieldsAreRead) {
    const LogCase& c = GetParam();
    const auto entries = parse_transfer_log(c.line);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].status, c.status);
    EXPECT_EQ(entries[0].bytes, c.bytes);
    EXPECT_EQ(entries[0].bps, c.bps);
    EXPECT_EQ(entries[0].cps, c.cps);
    EXPECT_EQ(entries[0].errors, c.errors);
    EXPECT_EQ(entries[0].file, c.file);
}

INSTANTIATE_TEST_SUITE_P(Lines, LogLine, testing::ValuesIn(log_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(TransferLog, OneEntryPerLineSkippingBlankLines) {
    const auto entries = parse_transfer_log("Z 10 2400 bps 1 cps 0 errors A.ZIP\n\n   \nE 0 2400 bps 0 cps 9 errors B.ZIP\n");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].file, "A.ZIP");
    EXPECT_EQ(entries[1].file, "B.ZIP");
    EXPECT_TRUE(parse_transfer_log("").empty());
    EXPECT_TRUE(parse_transfer_log("\n \n").empty());
}

// Whatever a name holds, encoded or raw, a line of the log is one file: a name cannot add a
// line, take another's place or hide one.
TEST(TransferLog, ANameCannotAddChangeOrHideLines) {
    const auto entries = parse_transfer_log(
        "R 5 9600 bps 1 cps 0 errors 0 1024 A%0AE 0 0 bps 0 cps 0 errors 0 1024 B.ZIP%0D\n"
        "R 7 9600 bps 1 cps 0 errors 0 1024 C\rZ 1 1 bps 1 cps 0 errors 0 1024 FORGED\n"
        "R 9 9600 bps 1 cps 0 errors 0 1024 B.ZIP\n");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].file, "A\nE 0 0 bps 0 cps 0 errors 0 1024 B.ZIP\r");
    EXPECT_EQ(entries[0].bytes, 5u);
    EXPECT_EQ(entries[1].file, "C\rZ 1 1 bps 1 cps 0 errors 0 1024 FORGED");
    EXPECT_EQ(entries[1].bytes, 7u);
    EXPECT_EQ(entries[2].file, "B.ZIP");
    EXPECT_EQ(entries[2].bytes, 9u);
}

TEST(TransferLog, SuccessIsAnUpperCaseLetterOtherThanErrorOrLostCarrier) {
    struct {
        char status;
        bool success;
    } const cases[] = {{'Z', true}, {'S', true}, {'R', true}, {'A', true}, {'E', false},
                       {'L', false}, {'z', false}, {'e', false}, {'1', false}, {'\0', false}};
    for (const auto& c : cases) {
        TransferLogEntry entry;
        entry.status = c.status;
        EXPECT_EQ(entry.success(), c.success) << "status " << int(c.status);
    }
}

} // namespace
} // namespace quorel

namespace quorel {
namespace {

TEST(TransferLogLine, TheWrittenLineIsReadBackWhateverTheNameHolds) {
    const std::string names[] = {
        "C:\\DOWN\\REPORT.TXT",
        "two  words",
        " lead and trail ",
        "ends in a number -1",
        "100%\ndone\r\t\x1b]0;T\a\x7f",
        "caf\xc3\xa9",
        "%41 stays %41",
    };
    for (const std::string& name : names) {
        TransferLogEntry entry;
        entry.status = 'R';
        entry.bytes = 1234567;
        entry.bps = 115200;
        entry.cps = 11000;
        entry.errors = 2;
        entry.file = name;
        const std::string line = format_transfer_log_line(entry);
        EXPECT_EQ(line.find('\n'), line.size() - 1) << name;
        const auto read = parse_transfer_log(line);
        ASSERT_EQ(read.size(), 1u) << line;
        EXPECT_EQ(read[0].status, 'R');
        EXPECT_EQ(read[0].bytes, Figure(1234567));
        EXPECT_EQ(read[0].bps, Figure(115200));
        EXPECT_EQ(read[0].cps, Figure(11000));
        EXPECT_EQ(read[0].errors, Figure(2));
        EXPECT_EQ(read[0].file, name) << line;
    }
}

TEST(TransferLogLine, IsWrittenInDszColumns) {
    TransferLogEntry entry;
    entry.status = 'Z';
    entry.bytes = 262144;
    entry.bps = 38400;
    entry.cps = 3700;
    entry.errors = 0;
    entry.file = "C:\\UP\\FILE.ZIP";
    EXPECT_EQ(format_transfer_log_line(entry), "Z 262144 38400 bps 3700 cps   0 errors     0 1024 C:\\UP\\FILE.ZIP\n");
    entry.status = 'x'; // anything but a confirmed letter is written as a failure
    entry.bytes.reset();
    EXPECT_EQ(format_transfer_log_line(entry), "E      0 38400 bps 3700 cps   0 errors     0 1024 C:\\UP\\FILE.ZIP\n");
}

TEST(TransferLogLine, EscapesControlsBlanksAndThePercentSign) {
    EXPECT_EQ(encoded_log_name("a b%c\n\x7f\xc3\xa9"), "a%20b%25c%0A%7F\xc3\xa9");
    EXPECT_EQ(decoded_log_name("a%20b%25c%0A%7F%zz%4"), "a b%c\n\x7f%zz%4");
}

// A C1 control is escaped as a UTF-8 character and as a byte of its own; the letters of UTF-8
// and of a single-byte code page stay readable; the name always comes back whole.
TEST(TransferLogLine, EscapesC1ControlsInEitherForm) {
    const std::string name = "x\xc2\x9b" "31m \xc4\x80\x9d" "0;T\xe9\xc2";
    const std::string encoded = encoded_log_name(name);
    EXPECT_EQ(encoded, "x%C2%9B31m%20\xc4\x80%9D0;T\xe9\xc2");
    EXPECT_EQ(decoded_log_name(encoded), name);
}

} // namespace
} // namespace quorel
