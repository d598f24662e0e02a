// SPDX-License-Identifier: MIT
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
        DecodeCase{"ctrl_backslash", "\x1c", {key(0x1C, 43)}},
        DecodeCase{"cp437_letters_from_utf8", "\xc3\xa9\xc3\x87", {key(0x82, 0), key(0x80, 0)}},
        DecodeCase{"character_outside_cp437", "\xe2\x82\xac", {}},
        DecodeCase{"function_keys", "\x1bOP\x1b[21~", {key(0, 59), key(0, 68)}},
        DecodeCase{"left_click", "\x1b[<0;5;3M\x1b[<0;5;3m", {click(1, 2, 4)}},
        DecodeCase{"right_click", "\x1b[<2;80;25M", {click(2, 24, 79)}},
        DecodeCase{"wheel_up_and_down", "\x1b[<64;10;5M\x1b[<65;1;1M", {click(4, 4, 9), click(5, 0, 0)}},
        DecodeCase{"clicks_outside_screen_and_middle_button", "\x1b[<64;81;1M\x1b[<0;81;1M\x1b[<0;1;26M\x1b[<1;1;1M", {}},
        DecodeCase{"lone_escape", "\x1b", {key(27, 1)}},
        DecodeCase{"unknown_sequence_then_key", "\x1b[99zq", {key('q', 16)}},
        // A control or a character inside a sequence ends it with no key, and counts itself.
        DecodeCase{"control_inside_a_sequence", "\x1b[1;\x01q", {key(1, 30), key('q', 16)}},
        DecodeCase{"character_inside_a_sequence", "\x1b[2\xc3\xa9q", {key(0x82, 0), key('q', 16)}}),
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

// `size` bytes of a letter and a Down key over and over, so that sequences straddle every
// boundary of libtermkey's buffer; a cut may end in half a sequence.
std::string burst(std::size_t size) {
    std::string bytes;
    while (bytes.size() < size) bytes += "q\x1b[B";
    bytes.resize(size);
    return bytes;
}

// The keys of `bytes` read as a terminal delivers a slow typist: 16 bytes at a time.
std::vector<Key> decode_in_pieces(std::string_view bytes) {
    KeyDecoder decoder("xterm-256color", true);
    std::vector<Key> keys;
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        for (const Key& k : decode(decoder, bytes.substr(at, 16))) keys.push_back(k);
    }
    return keys;
}

class KeyDecoderBurst : public ::testing::TestWithParam<std::size_t> {};

// A paste arrives as one read: every byte of it counts, as when typed.
TEST_P(KeyDecoderBurst, OneBigPushDecodesInFull) {
    const std::string bytes = burst(GetParam());
    KeyDecoder decoder("xterm-256color", true);
    const std::vector<Key> keys = decode(decoder, bytes);
    EXPECT_GE(keys.size(), GetParam() / 2);
    EXPECT_EQ(keys, decode_in_pieces(bytes));
    EXPECT_EQ(decode(decoder, "z"), (std::vector<Key>{key('z', 44)}));
}

INSTANTIATE_TEST_SUITE_P(AroundBufferSizes, KeyDecoderBurst,
                         ::testing::Values(255, 256, 257, 4095, 4096, 4097, 65535, max_waiting_bytes));

// Beyond the limit the rest of a burst is dropped, and what comes later is read again.
TEST(KeyDecoderBurstLimit, ExcessIsDroppedAndLaterKeysCount) {
    const std::vector<Key> kept = decode_in_pieces(burst(max_waiting_bytes));
    for (std::size_t size : {max_waiting_bytes + 1, max_waiting_bytes + 3, std::size_t{1} << 20}) {
        KeyDecoder decoder("xterm-256color", true);
        EXPECT_EQ(decode(decoder, burst(size)), kept) << size;
        EXPECT_EQ(decode(decoder, "z"), (std::vector<Key>{key('z', 44)})) << size;
    }
    // Bytes pushed twice before any key is taken count together against the limit: what is
    // kept is the start of both, without a gap, and the tail is dropped.
    KeyDecoder decoder("xterm-256color", true);
    decoder.push(burst(40000));
    std::vector<Key> both = decode(decoder, burst(40000));
    std::vector<Key> all = decode_in_pieces(burst(80000));
    ASSERT_GE(both.size(), kept.size());
    ASSERT_LT(both.size(), all.size());
    all.resize(both.size());
    EXPECT_EQ(both, all);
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
