// SPDX-License-Identifier: MIT
// Terminal input bytes to PC key events, through libtermkey. Bytes are pushed in by the caller
// (from the terminal, or from a test), and the time is the caller's too, so the wait that tells
// a lone Esc from the start of a longer sequence can be tested without sleeping.
#pragma once

#include "platform/keyboard.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct TermKey;

namespace quorel::host {

// How long an Esc waits for the rest of a sequence before it counts as the Esc key.
inline constexpr int esc_wait_ms = 35;

// How many pushed bytes may wait to be decoded; the excess of a bigger burst is dropped.
inline constexpr std::size_t max_waiting_bytes = 65536;

class KeyDecoder {
public:
    // `term` names the terminal type whose key sequences to know; `utf8` whether the terminal
    // sends UTF-8 (characters are then taken back to code page 437).
    KeyDecoder(const char* term, bool utf8);
    ~KeyDecoder();
    KeyDecoder(const KeyDecoder&) = delete;
    KeyDecoder& operator=(const KeyDecoder&) = delete;

    // Takes bytes from the terminal, any number of them: they are decoded in full while no
    // more than `max_waiting_bytes` wait, and the rest is dropped.
    void push(std::string_view bytes);
    // The next key from the pushed bytes at time `now_ms`, or nothing yet. Input that is not a
    // key the program knows (a mouse release, an unknown sequence) is passed over.
    std::optional<KeyEvent> next(std::uint64_t now_ms);
    // While an Esc (or an unfinished sequence) waits: how many milliseconds from `now_ms` until
    // next() will settle it; nothing when no bytes wait.
    std::optional<int> wait_for_rest(std::uint64_t now_ms) const;

private:
    // Where the pushed bytes stand in a control sequence (ESC [ ... final), for the filter
    // that keeps libtermkey from the sequences it cannot take.
    enum class Sequence : unsigned char { none, escape, csi_start, csi, csi_unsafe };
    std::string filter_sequences(std::string_view bytes);
    void read_plain(unsigned char byte); // a byte outside any control sequence
    // Hands libtermkey as much of the waiting bytes as its small buffer takes.
    void feed();
    bool has_unfed() const { return fed_ < waiting_.size(); }

    TermKey* termkey_;
    bool utf8_;
    Sequence sequence_ = Sequence::none;
    unsigned char csi_initial_ = 0; // the private marker (< = > ?) opening the sequence
    int utf8_continuations_ = 0;    // bytes still to come of a UTF-8 character
    std::optional<std::uint64_t> waiting_since_;
    std::string waiting_; // filtered bytes, libtermkey has those before `fed_`
    std::size_t fed_ = 0;
};

} // namespace quorel::host
