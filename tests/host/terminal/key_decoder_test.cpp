#include "host/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorel::host {
namespace {

struct Key {
    std::uint8_t ascii = 0, scan = 0, mouse = 0;
    int row = 0, col = 0;
    bool operator==(const Key&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Key& k) {
    return out << "{ascii " << int(k.ascii) << ", scan " << int(k.scan) << ", mouse " << int(k.mouse) << " at "
               << k.row << "," << k.col << "}";
}

Key key(std::uint8_t ascii, std::uint8_t scan) { return Key{ascii, scan, 0, 0, 0}; }
Key click(int button, int row, int col) { return Key{0, 0, static_cast<std::uint8_t>(button), row, col}; }

// Decodes `bytes` and then lets the Esc wait run out.
std::vector<Key> decode(KeyDecoder& decoder, std::string_view bytes) {
    decoder.push(bytes);
    std::vector<Key> keys;
    for (std::uint64_t now : {std::uint64_t{1000}, std::uint64_t{1000 + esc_wait_ms}}) {
        while (auto event = decoder.next(now))
            keys.push_back(Key{event->ascii, event->scan, event->mouse_button, event->row, event->col});
    }
    return keys;
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::vector<Key> keys;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class KeyDecoderTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(KeyDecoderTable, BytesBecomePcKeys) {
    KeyDecoder decoder("xterm-256color", true);
    EXPECT_EQ(decode(decoder, GetParam().bytes), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDecoderTable,
    ::testing::Values(
        DecodeCase{"arrows", "\x1b[A\x1b[B\x1b[D\x1b[C", {key(0, 72), key(0, 80), key(0, 75), key(0, 77)}},
        DecodeCase{"arrows_application", "\x1bOA\x1bOB", {key(0, 72), key(0, 80)}},
        DecodeCase{"home_end", "\x1b[H\x1b[F\x1b[1~\x1b[4~\x1bOH", {key(0, 71), key(0, 79), key(0, 71), key(0, 79), key(0, 71)}},
        DecodeCase{"pages", "\x1b[5~\x1b[6~", {key(0, 73), key(0, 81)}},
        DecodeCase{"keypad_plus", "\x1bOk+", {key('+', 78), key('+', 78)}},
        DecodeCase{"enter_and_keypad_enter", "\r\x1bOM", {key(13, 28), key(13, 28)}},
        DecodeCase{"backspace_both_ways", "\x7f\x08", {key(8, 14), key(8, 14)}},
        DecodeCase{"space_and_tab", " \t", {key(' ', 57), key(9, 15)}},
        DecodeCase{"letters_and_digits", "aZ1", {key('a', 30), key('Z', 44), key('1', 2)}},
        DecodeCase{"punctuation", "\\%\"", {key('\\', 0), key('%', 0), key('"', 0)}},
        DecodeCase{"alt_letters", "\x1b" "d\x1b" "E", {key(0, 32), key(0, 18)}},
        DecodeCase{"ctrl_letter", "\x01", {key(1, 30)}},
        DecodeCase{"cp437_letters_from_utf8", "\xc3\xa9\xc3\x87", {key(0x82, 0), key(0x80, 0)}},
        DecodeCase{"character_outside_cp437", "\xe2\x82\xac", {}},
        DecodeCase{"function_keys", "\x1bOP\x1b[21~", {key(0, 59), key(0, 68)}},
        DecodeCase{"left_click", "\x1b[<0;5;3M\x1b[<0;5;3m", {click(1, 2, 4)}},
        DecodeCase{"right_click", "\x1b[<2;80;25M", {click(2, 24, 79)}},
        DecodeCase{"wheel_up_and_down", "\x1b[<64;10;5M\x1b[<65;1;1M", {click(4, 4, 9), click(5, 0, 0)}},
        DecodeCase{"clicks_outside_screen_and_middle_button", "\x1b[<64;81;1M\x1b[<0;81;1M\x1b[<0;1;26M\x1b[<1;1;1M", {}},
        DecodeCase{"lone_escape", "\x1b", {key(27, 1)}},
        DecodeCase{"unknown_sequence_then_key", "\x1b[99zq", {key('q', 16)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyDecoderEsc, LoneEscWaitsOnlyTheShortWait) {
    KeyDecoder decoder("xterm-256color", true);
    decoder.push("\x1b");
    EXPECT_FALSE(decoder.next(5000));
    EXPECT_EQ(decoder.wait_for_rest(5000), esc_wait_ms);
    EXPECT_FALSE(decoder.next(5000 + esc_wait_ms - 1));
    EXPECT_EQ(decoder.wait_for_rest(5000 + esc_wait_ms - 1), 1);
    auto esc = decoder.next(5000 + esc_wait_ms);
    ASSERT_TRUE(esc);
    EXPECT_EQ(esc->ascii, 27);
    EXPECT_EQ(esc->scan, 1);
    EXPECT_FALSE(decoder.wait_for_rest(5000 + esc_wait_ms));
    EXPECT_LT(esc_wait_ms, 100);
}

TEST(KeyDecoderEsc, RestOfASequenceArrivingInTimeMakesOneKey) {
    KeyDecoder decoder("xterm-256color", true);
    decoder.push("\x1b[");
    EXPECT_FALSE(decoder.next(0));
    decoder.push("B");
    auto down = decoder.next(esc_wait_ms - 1);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->scan, 80);
    EXPECT_FALSE(decoder.next(10 * esc_wait_ms));
}

TEST(KeyDecoderEsc, NoBytesMeansNoWait) {
    KeyDecoder decoder("xterm-256color", true);
    EXPECT_FALSE(decoder.next(0));
    EXPECT_FALSE(decoder.wait_for_rest(0));
}

// A terminal that sends Alt as the eighth bit (xterm's metaSendsEscape off) outside UTF-8: a
// letter with the high bit is Alt+letter, like Esc and the letter; other high bytes are no key.
TEST(KeyDecoderEightBit, WithoutUtf8AHighLetterIsAltAndOtherHighBytesNoKey) {
    KeyDecoder decoder("xterm", false);
    EXPECT_EQ(decode(decoder, "x\xe4\xd2\xb0\xa9y"),
              (std::vector<Key>{key('x', 45), key(0, 32), key(0, 19), key('y', 21)}));
    EXPECT_EQ(decode(decoder, "\x1b" "d\xe4"), (std::vector<Key>{key(0, 32), key(0, 32)}));
}

// In UTF-8 such a terminal sends the character itself (Alt+d as U+00E4), which is typed text.
TEST(KeyDecoderEightBit, InUtf8ACharacterStaysACharacter) {
    KeyDecoder decoder("xterm", true);
    EXPECT_EQ(decode(decoder, "\xc3\xa4x"), (std::vector<Key>{key(0x84, 0), key('x', 45)}));
}

} // namespace
} // namespace quorel::host
