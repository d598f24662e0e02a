// SPDX-License-Identifier: MIT
// Text from the far end made harmless: what each encoding keeps and what it takes out.
#include "contract/safe_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quorel {
namespace {

TEST(SafeText, TakesOutEveryControlAndKeepsWholeCharacters) {
    const struct {
        std::string text;
        TextEncoding encoding;
        std::string safe;
    } cases[] = {
        {"plain name.txt", TextEncoding::utf8, "plain name.txt"},
        {"t\x1b]0;TITLE\a.txt", TextEncoding::utf8, "t?]0;TITLE?.txt"},
        {"tab\there\r\nDEL\x7f", TextEncoding::utf8, "tab?here??DEL?"},
        // C1 controls written as UTF-8 characters: OSC (U+009D) and CSI (U+009B).
        {"x\xc2\x9d" "0;T\xc2\x9b" "2J", TextEncoding::utf8, "x?0;T?2J"},
        // A control between the two bytes of a C1 character: both bytes go as malformed, one
        // by one, so taking the control out cannot join them into U+009D.
        {"a\xc2\x01\x9d" "b", TextEncoding::utf8, "a???b"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", TextEncoding::utf8, "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        // Overlong forms, a surrogate and a code point past U+10FFFF are not characters.
        {"\xc0\xaf|\xe0\x80\xaf|\xed\xa0\x80|\xf4\x90\x80\x80", TextEncoding::utf8, "??|???|???|????"},
        {"cut \xe2\x82", TextEncoding::utf8, "cut ??"},
        // One byte a character: 80h to 9Fh are the C1 controls, A0h on are letters.
        {"x\x9d" "0;T\x9b" "2J\xe9\xa0", TextEncoding::single_byte, "x?0;T?2J\xe9\xa0"},
        {"\xc2\x9d", TextEncoding::single_byte, "\xc2?"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(safe_text(c.text, c.encoding), c.safe) << c.text;
        EXPECT_TRUE(is_safe_text(c.safe, c.encoding)) << c.safe;
    }
}

TEST(SafeText, RemovingInsteadOfReplacingFormsNoNewControl) {
    EXPECT_EQ(safe_text("a\xc2\x01\x9d" "b", TextEncoding::utf8, '\0'), "ab");
    EXPECT_EQ(safe_text("\x1b\x1b[31mred", TextEncoding::utf8, '\0'), "[31mred");
    EXPECT_EQ(safe_text("\xc2\xc2\x9d\x9d", TextEncoding::utf8, '\0'), "");
}

TEST(SafeText, TellsUnsafeText) {
    EXPECT_FALSE(is_safe_text("a\x1b", TextEncoding::utf8));
    EXPECT_FALSE(is_safe_text("a\xc2\x9d", TextEncoding::utf8));
    EXPECT_FALSE(is_safe_text("a\xc2", TextEncoding::utf8));
    EXPECT_FALSE(is_safe_text("a\x9d", TextEncoding::single_byte));
    EXPECT_TRUE(is_safe_text("a\xc2\xa0", TextEncoding::utf8));
}

TEST(SafeText, TheLocaleNamesTheEncoding) {
    EXPECT_EQ(locale_text_encoding(nullptr, nullptr, "en_US.UTF-8"), TextEncoding::utf8);
    EXPECT_EQ(locale_text_encoding(nullptr, "C.utf8", "C"), TextEncoding::utf8);
    EXPECT_EQ(locale_text_encoding("C", "C.UTF-8", "en_US.UTF-8"), TextEncoding::single_byte);
    EXPECT_EQ(locale_text_encoding("", "", "de_DE.ISO-8859-1"), TextEncoding::single_byte);
    EXPECT_EQ(locale_text_encoding(nullptr, nullptr, nullptr), TextEncoding::single_byte);
}

TEST(SafeText, CutsBetweenCharacters) {
    EXPECT_EQ(cut_to_bytes("abc", 5), "abc");
    EXPECT_EQ(cut_to_bytes("ab\xe2\x82\xac", 4), "ab");
    EXPECT_EQ(cut_to_bytes("ab\xe2\x82\xac", 5), "ab\xe2\x82\xac");
    EXPECT_EQ(cut_to_bytes("abcdef", 3), "abc");
}

} // namespace
} // namespace quorel
