// SPDX-License-Identifier: MIT
#include "host/terminal/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace quorel::host {
namespace {

// The shades go light to dark (: % #), so the scroll bar's track (light shade) stands apart
// from its thumb (#).
constexpr char ascii_of[] =
    " oo****oooomfdd*><|!PS_|^v><L-^v"
    " !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"
    "aiounNao?--%%!<>:%#|++++++|+++++"
    "++++-++++++++=+++++++++++++#####"
    "aBGpSsutFOOd8fen=+><()/~o..vn2# ";
static_assert(sizeof ascii_of == 257);

// (Unicode, byte) sorted by Unicode, for the keys a UTF-8 terminal sends.
using ReverseTable = std::array<std::pair<char32_t, std::uint8_t>, 256>;
const ReverseTable& reverse_table() {
    static const ReverseTable table = [] {
        ReverseTable t{};
        for (int b = 0; b < 256; ++b) {
            const auto byte = static_cast<std::uint8_t>(b);
            t[byte] = {cp437_to_unicode(byte), byte};
        }
        // 00h and 20h share the blank; the space key must give 20h.
        t[0].first = 0;
        std::sort(t.begin(), t.end());
        return t;
    }();
    return table;
}

} // namespace

char cp437_to_ascii(std::uint8_t byte) { return ascii_of[byte]; }

int unicode_to_cp437(char32_t character) {
    if (character == 0) return -1;
    const auto& table = reverse_table();
    auto it = std::lower_bound(table.begin(), table.end(), std::pair<char32_t, std::uint8_t>{character, 0});
    if (it == table.end() || it->first != character) return -1;
    return it->second;
}

} // namespace quorel::host
