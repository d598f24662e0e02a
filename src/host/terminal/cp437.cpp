// SPDX-License-Identifier: MIT
#include "host/terminal/cp437.h"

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

} // namespace

char cp437_to_ascii(std::uint8_t byte) { return ascii_of[byte]; }

} // namespace quorel::host
