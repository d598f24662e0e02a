// SPDX-License-Identifier: MIT
// Code page 437 as the PC shows it, for the terminal: every byte has a glyph, the control
// range included (01h is a smiling face, 1Ah an arrow).
#pragma once

#include "platform/cp437.h"

#include <cstdint>
#include <string>

namespace quorel::host {

using quorel::append_utf8;
using quorel::cp437_to_unicode;
using quorel::unicode_to_cp437;

// A printable ASCII stand-in for terminals without UTF-8: box lines as + - | =, shades as #.
char cp437_to_ascii(std::uint8_t byte);

} // namespace quorel::host
