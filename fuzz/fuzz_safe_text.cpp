// SPDX-License-Identifier: MIT
// Any text from the far end of the line, made safe in either encoding: what comes out holds no
// control character and, in UTF-8, only well-formed characters, as the C library decodes them;
// and making it safe again changes nothing.
#include "fuzz_support.h"
#include "contract/safe_text.h"

#include <clocale>
#include <cwchar>

using namespace quorel;

namespace {

bool is_control(std::uint32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

void check_single_byte(std::string_view out, std::string_view input) {
    for (const char c : out)
        fuzz::check(!is_control(static_cast<unsigned char>(c)), "a control byte left in single-byte text", input);
}

void check_utf8(std::string_view out, std::string_view input) {
    std::mbstate_t state{};
    for (std::size_t at = 0; at < out.size();) {
        wchar_t character = 0;
        const std::size_t length = std::mbrtowc(&character, out.data() + at, out.size() - at, &state);
        fuzz::check(length != static_cast<std::size_t>(-1) && length != static_cast<std::size_t>(-2),
                    "malformed UTF-8 left at byte " + std::to_string(at), input);
        fuzz::check(length != 0, "a NUL left in UTF-8 text", input);
        fuzz::check(!is_control(static_cast<std::uint32_t>(character)), "a control character left in UTF-8 text", input);
        at += length;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) fuzz::fail("no C.UTF-8 locale to check against", {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    for (const char replacement : {'?', '\0'}) {
        const std::string single = safe_text(input, TextEncoding::single_byte, replacement);
        check_single_byte(single, input);
        const std::string utf8 = safe_text(input, TextEncoding::utf8, replacement);
        check_utf8(utf8, input);
        fuzz::check(safe_text(utf8, TextEncoding::utf8, replacement) == utf8, "safe UTF-8 text changed again", input);
        fuzz::check(is_safe_text(utf8, TextEncoding::utf8) && is_safe_text(single, TextEncoding::single_byte),
                    "safe text not taken as safe", input);
    }
    return 0;
}
