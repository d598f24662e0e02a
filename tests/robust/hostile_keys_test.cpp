// SPDX-License-Identifier: MIT
// Bytes from the terminal that no key sends: control sequences with intermediate bytes or a
// private marker, 8-bit introducers, broken UTF-8. The decoder passes over them and the key
// typed after them still arrives, alone; the keys and clicks the program knows are untouched.
#include "host/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorel::host {
namespace {

struct Decoded {
    std::uint8_t ascii, scan, mouse;
    int row, col;
    bool operator==(const Decoded&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Decoded& k) {
    return out << "{" << int(k.ascii) << "," << int(k.scan) << " mouse " << int(k.mouse) << " " << k.row << ","
               << k.col << "}";
}

// Pushes `bytes` `chunk` at a time, as reads from the terminal would bring them, and lets every
// Esc wait run out.
std::vector<Decoded> decode(bool utf8, std::string_view bytes, std::size_t chunk) {
    KeyDecoder decoder("xterm-256color", utf8);
    std::vector<Decoded> keys;
    std::uint64_t now = 1000;
    auto take = [&] {
        while (auto k = decoder.next(now)) keys.push_back({k->ascii, k->scan, k->mouse_button, k->row, k->col});
    };
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        decoder.push(bytes.substr(at, chunk));
        take();
    }
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        now += esc_wait_ms;
        take();
    }
    return keys;
}

const Decoded letter_a{'a', 30, 0, 0, 0};

struct HostileCase {
    const char* name;
    std::string bytes; // followed by "a" in the test
};

class HostileSequences : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileSequences, ArePassedOverAndTheNextKeyArrives) {
    const std::string bytes = GetParam().bytes + "a";
    for (bool utf8 : {true, false}) {
        for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, bytes.size()}) {
            const std::vector<Decoded> keys = decode(utf8, bytes, chunk);
            ASSERT_FALSE(keys.empty()) << (utf8 ? "UTF-8" : "8-bit") << " in reads of " << chunk;
            EXPECT_EQ(keys.back(), letter_a) << (utf8 ? "UTF-8" : "8-bit") << " in reads of " << chunk;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, HostileSequences,
    ::testing::Values(HostileCase{"intermediate_before_cursor_final", "\x1b[#A"},
                      HostileCase{"intermediate_before_q", "\x1b[ Q"},
                      HostileCase{"intermediate_after_parameters", "\x1b[1;2$R"},
                      HostileCase{"control_byte_then_intermediate", "\x1b[\x08#Q"},
                      HostileCase{"private_marker_cursor_final", "\x1b[?A"},
                      HostileCase{"private_marker_q", "\x1b[?1Q"},
                      HostileCase{"greater_than_marker", "\x1b[>Q"},
                      HostileCase{"equals_marker", "\x1b[=A"},
                      HostileCase{"eight_bit_csi_with_intermediate", "\x9b#Q"},
                      HostileCase{"escape_then_eight_bit_csi", "\x1b\x1b\x9b\x1b!R"},
                      HostileCase{"csi_split_by_escapes", "\x1b[\x1b\x1b\x04!R"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostileSequences, KnownKeysAndClicksStillDecode) {
    struct Case {
        const char* bytes;
        Decoded key;
    } cases[] = {
        {"\x1b[A", {0, 72, 0, 0, 0}},
        {"\x1b[1;5C", {0, 77, 0, 0, 0}},
        {"\x1b[5~", {0, 73, 0, 0, 0}},
        {"\x1b[<0;31;14M", {0, 0, 1, 13, 30}},
        {"\x1b[<2;1;1M", {0, 0, 2, 0, 0}},
        {"\xe2\x95\x9b", {0xBE, 0, 0, 0, 0}}, // U+255B, whose last byte is the 8-bit CSI
    };
    for (const auto& c : cases) {
        const std::vector<Decoded> keys = decode(true, c.bytes, 1);
        ASSERT_EQ(keys.size(), 1u) << c.bytes;
        EXPECT_EQ(keys[0], c.key) << c.bytes;
    }
}

} // namespace
} // namespace quorel::host
