// SPDX-License-Identifier: MIT
// The driver's note: one safe line written, the last line read.
#include "contract/note.h"

#include <gtest/gtest.h>

#include <string>

namespace quorel {
namespace {

// Checks both directions of a driver's note: a program name and a message go in and bounded,
// control-free text comes out, while reading picks one line from a whole text.
TEST(Note, IsOneSafeLineOfBoundedLength) {
    EXPECT_EQ(note_text("DSZ", "cannot find \\UP\\X.TXT"), "DSZ: cannot find \\UP\\X.TXT");
    EXPECT_EQ(note_text("DSZ", "a\nb\x1b]0;T\a\xc2\x9d"), "DSZ: a?b?]0;T??");
    const std::string long_line = note_text("PCKERMIT", std::string(300, 'x'));
    EXPECT_EQ(long_line.size(), most_note_line_bytes);
    // The prefix and the letters make 5 + 194 = 199 bytes; a three-byte euro sign would reach 202,
    // so it is left out whole rather than split.
    const std::string wide = note_text("DSZ", std::string(194, 'x') + "\xe2\x82\xac\xe2\x82\xac");
    EXPECT_EQ(wide, "DSZ: " + std::string(194, 'x'));
}

TEST(Note, TheLastLineWithTextIsRead) {
    const struct {
        std::string note, line;
    } cases[] = {
        {"DSZ: first\nDSZ: second\n", "DSZ: second"},
        {"DSZ: only", "DSZ: only"},
        {"DSZ: one\n  \n\r\n", "DSZ: one"},
        {"  DSZ: padded \t\r\n", "DSZ: padded"},
        {"DSZ: \x1b[2Jwiped\x9b", "DSZ: ?[2Jwiped?"},
        {"", ""},
        {"\n\n", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(last_note_line(c.note), c.line) << c.note;
}

} // namespace
} // namespace quorel
