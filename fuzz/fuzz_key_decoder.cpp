// SPDX-License-Identifier: MIT
// Any byte stream from the terminal: the decoder gives PC key events only, clicks inside the
// screen only, and settles every pending Esc once its wait is over.
//
// The first byte picks the terminal (UTF-8 or not) and how the rest is cut into reads, among
// them single reads bigger than the decoder lets wait.
#include "fuzz_support.h"
#include "host/terminal/key_decoder.h"
#include "platform/video.h"

using namespace quorel;

namespace {

void check_event(const KeyEvent& key, std::string_view input) {
    if (key.mouse_button != 0) {
        // Left and right clicks, and the wheel turned up (4) or down (5).
        const bool known = key.mouse_button == 1 || key.mouse_button == 2 || key.mouse_button == 4 ||
                           key.mouse_button == 5;
        fuzz::check(known, "a click of an unknown button", input);
        fuzz::check(key.row >= 0 && key.row < screen_rows && key.col >= 0 && key.col < screen_cols,
                    "a click outside the screen", input);
        return;
    }
    fuzz::check(key.ascii != 0 || key.scan != 0, "a key without character or scan code", input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const bool utf8 = data[0] & 1;
    // Reads of 1 to 16 bytes, the whole input in one read, or one read of the input repeated
    // past the decoder's limit (a paste bigger than what may wait).
    const unsigned mode = (data[0] >> 1) % 18;
    std::string bytes(input.substr(1));
    if (mode == 17 && !bytes.empty()) {
        const std::string once = bytes;
        while (bytes.size() <= host::max_waiting_bytes) bytes += once;
    }
    const std::size_t chunk = mode < 16 ? 1 + mode : bytes.size();
    const auto most_keys = static_cast<long>(bytes.size()) * 2 + 2;
    std::string_view rest = bytes;

    host::KeyDecoder decoder("xterm-256color", utf8);
    std::uint64_t now = 1000;
    long keys = 0;
    while (!rest.empty()) {
        const std::string_view piece = rest.substr(0, chunk);
        rest.remove_prefix(piece.size());
        decoder.push(piece);
        while (auto key = decoder.next(now)) {
            check_event(*key, input);
            fuzz::check(++keys <= most_keys, "more keys than bytes", input);
        }
        now += 1;
    }
    // Each wait settles at least one byte: after as many waits as bytes, nothing is pending.
    for (std::size_t round = 0; round < bytes.size() && decoder.wait_for_rest(now); ++round) {
        if (auto wait = decoder.wait_for_rest(now)) now += static_cast<std::uint64_t>(*wait) + 1;
        while (auto key = decoder.next(now)) {
            check_event(*key, input);
            fuzz::check(++keys <= most_keys, "more keys than bytes", input);
        }
    }
    fuzz::check(!decoder.wait_for_rest(now).has_value(), "bytes still wait after the Esc timeout", input);
    return 0;
}
