// SPDX-License-Identifier: MIT
#include "platform/keyboard.h"

#include <cctype>
#include <string_view>

namespace quorel::scan {
namespace {
// Scan codes of A to Z on the PC keyboard.
constexpr std::uint8_t letter_scan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
} // namespace

std::uint8_t of_letter(char letter) {
    const int c = std::toupper(static_cast<unsigned char>(letter));
    if (c < 'A' || c > 'Z') return 0;
    return letter_scan[c - 'A'];
}

char letter_of(std::uint8_t scan_code) {
    for (int i = 0; i < 26; ++i)
        if (letter_scan[i] == scan_code) return static_cast<char>('A' + i);
    return 0;
}

} // namespace quorel::scan
