// SPDX-License-Identifier: MIT
#include "host/terminal/cp437.h"
#include "toolkit/kit_detail.h"

#include <gtest/gtest.h>

namespace quorel::host {
namespace {

struct GlyphCase {
    std::uint8_t byte;
    char32_t unicode;
    char ascii;
};

TEST(Cp437, BytesShowAsThePcShowsThem) {
    const GlyphCase cases[] = {
        {0x00, U' ', ' '}, {0x01, U'☺', 'o'}, {0x03, U'♥', '*'}, {0x10, U'►', '>'}, {0x1A, U'→', '>'},
        {0x1F, U'▼', 'v'}, {0x20, U' ', ' '}, {0x41, U'A', 'A'}, {0x5C, U'\\', '\\'}, {0x7F, U'⌂', '^'},
        {0x80, U'Ç', 'C'}, {0x82, U'é', 'e'}, {0x9B, U'¢', 'c'}, {0xB0, U'░', ':'}, {0xB1, U'▒', '%'},
        {0xB2, U'▓', '#'}, {0xB3, U'│', '|'}, {0xBA, U'║', '|'}, {0xBB, U'╗', '+'}, {0xC4, U'─', '-'},
        {0xC9, U'╔', '+'}, {0xCD, U'═', '='}, {0xCE, U'╬', '+'}, {0xDA, U'┌', '+'}, {0xDB, U'█', '#'},
        {0xDC, U'▄', '#'}, {0xDF, U'▀', '#'}, {0xE1, U'ß', 'B'}, {0xFA, U'·', '.'}, {0xFE, U'■', '#'},
        {0xFF, U'\u00A0', ' '},
    };
    for (const GlyphCase& c : cases) {
        EXPECT_EQ(cp437_to_unicode(c.byte), c.unicode) << std::hex << int(c.byte);
        EXPECT_EQ(cp437_to_ascii(c.byte), c.ascii) << std::hex << int(c.byte);
    }
}

TEST(Cp437, EveryByteHasItsOwnGlyphAndAPrintableStandIn) {
    // Starts at 1 because bytes 0x00 and 0x20 both show as a blank, so 0x00 cannot come back as
    // itself. 0xFF can, being a no-break space.
    for (int b = 1; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(byte)), b) << std::hex << b;
        const char stand_in = cp437_to_ascii(byte);
        EXPECT_TRUE(stand_in >= 0x20 && stand_in < 0x7F) << std::hex << b;
    }
    EXPECT_EQ(unicode_to_cp437(U'€'), -1);
    // Byte 0x00 shows as a blank, so no byte maps to the null character.
    EXPECT_EQ(unicode_to_cp437(0), -1);
}

// Without UTF-8 the scroll bar is drawn in stand-ins: its thumb must still show on its track.
TEST(Cp437, TheScrollBarThumbStandsApartFromItsTrackInAscii) {
    using namespace kit_detail;
    EXPECT_NE(cp437_to_ascii(glyph::thumb), cp437_to_ascii(glyph::track));
}

TEST(Cp437, Utf8Encoding) {
    // Covers lengths of one to four bytes: U+00E9 takes two, c3 a9.
    const std::pair<char32_t, std::string> cases[] = {
        {U'A', "A"}, {U'é', "\xc3\xa9"}, {U'═', "\xe2\x95\x90"}, {U'☺', "\xe2\x98\xba"}, {U'\U0001F600', "\xf0\x9f\x98\x80"}};
    for (const auto& [character, bytes] : cases) {
        // The encoder appends, so each case needs an empty string.
        std::string out;
        append_utf8(out, character);
        EXPECT_EQ(out, bytes);
    }
}

} // namespace
} // namespace quorel::host
