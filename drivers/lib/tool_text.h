// SPDX-License-Identifier: MIT
// The tools' text and the driver's own messages, made harmless before anyone sees them. With
// a messages file (QUOREL_MESSAGES) the text is kept there, bounded, one line per line the
// tool wrote (a progress line rewritten in place is kept as its newest state); without one it
// goes to standard error as it comes, with carriage returns, line feeds, tabs and backspaces
// kept so progress lines still show in place, and every other control character removed.
#pragma once

#include "contract/safe_text.h"

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace quorel {

inline constexpr std::size_t most_kept_message_bytes = 64u << 10;

// Splits a stream of bytes into whole characters: what is left at the end of a piece is kept
// for the next, so a UTF-8 character split between two reads is judged whole.
class CharacterStream {
public:
    explicit CharacterStream(TextEncoding encoding) : encoding_(encoding) {}
    // The whole characters so far, the text made safe with the layout controls kept.
    std::string feed(std::string_view bytes);
    std::string finish();

private:
    std::string layout_safe(std::string_view text) const;
    TextEncoding encoding_;
    std::string carry_;
};

class ToolText {
public:
    // `messages_path` empty: to standard error (descriptor `error_fd`).
    ToolText(std::string messages_path, TextEncoding encoding, int error_fd = 2);

    void tool_said(std::string_view bytes);
    void driver_said(std::string_view line); // one line, without its newline
    // Writes the kept text to the messages file (each time it is called, the whole of it).
    void finish();

    TextEncoding encoding() const { return encoding_; }

private:
    void keep_line(std::string line);
    void write_out(std::string_view text);

    std::string path_;
    TextEncoding encoding_;
    int error_fd_;
    CharacterStream stream_;
    std::string partial_;           // the line being written, as it stands after its last '\r'
    std::deque<std::string> lines_;
    std::size_t kept_bytes_ = 0;
    bool dropped_ = false;
};

} // namespace quorel
