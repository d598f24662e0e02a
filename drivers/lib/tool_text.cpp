// SPDX-License-Identifier: MIT
#include "drivers/lib/tool_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quorel {

namespace {

// Turns tool bytes and driver messages into safe text, sent either straight to a descriptor or
// into a bounded list of lines. Tool bytes pass through CharacterStream, which holds back a split
// UTF-8 character, then through write_out; driver lines skip the stream and join at write_out.
// With a messages path set, nothing reaches the file until finish(), which first flushes the
// carried bytes and the open line.
bool is_layout_control(char c) { return c == '\r' || c == '\n' || c == '\t' || c == '\b'; }

// How many bytes at the end of `text` begin a UTF-8 character that is not whole yet.
std::size_t unfinished_tail(std::string_view text) {
    const std::size_t look = text.size() < 4 ? text.size() : 4;
    for (std::size_t back = 1; back <= look; ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if ((byte & 0xC0) == 0x80) continue; // a continuation byte: look further back
        std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        // For E2 82 the lead byte is found at back = 2 and asks for 3, so 2 bytes are held; once
        // the third has come, 3 > 3 fails and nothing is held.
        return length > back ? back : 0;
    }
    return 0;
}

void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t wrote = ::write(fd, text.data(), text.size());
        if (wrote < 0 && errno == EINTR) continue;
        // On a failed write the rest of the text is dropped and the caller is not told.
        if (wrote <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

} // namespace

std::string CharacterStream::layout_safe(std::string_view text) const {
    // The layout controls are plain bytes below 80h, never inside a UTF-8 character, so the
    // pieces between them are whole texts of their own.
    std::string out;
    std::size_t start = 0;
    // i runs one past the end so that the piece after the last control is added too.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !is_layout_control(text[i])) continue;
        out += safe_text(text.substr(start, i - start), encoding_, '\0');
        if (i < text.size()) out += text[i];
        start = i + 1;
    }
    return out;
}

std::string CharacterStream::feed(std::string_view bytes) {
    carry_.append(bytes);
    const std::size_t keep = encoding_ == TextEncoding::utf8 ? unfinished_tail(carry_) : 0;
    std::string whole = carry_.substr(0, carry_.size() - keep);
    carry_.erase(0, carry_.size() - keep);
    return layout_safe(whole);
}

std::string CharacterStream::finish() {
    std::string rest = layout_safe(carry_);
    carry_.clear();
    return rest;
}

ToolText::ToolText(std::string messages_path, TextEncoding encoding, int error_fd)
    : path_(std::move(messages_path)), encoding_(encoding), error_fd_(error_fd), stream_(encoding) {}

void ToolText::write_out(std::string_view text) {
    if (path_.empty()) {
        write_all(error_fd_, text);
        return;
    }
    // CR LF keeps one line: the CR stores the text and empties partial_, and keep_line ignores the
    // empty line the LF brings.
    for (char c : text) {
        if (c == '\n') {
            keep_line(std::move(partial_));
            partial_.clear();
        } else if (c == '\r') {
            // The tool rewrites the line from its start; the newer text stands.
            if (!partial_.empty() && partial_.find_first_not_of(' ') != std::string::npos) keep_line(partial_);
            partial_.clear();
        } else if (c == '\b') {
            if (!partial_.empty()) partial_.pop_back();
        } else if (partial_.size() < 1024) {
            // Bytes past 1024 are dropped until the line ends, so an endless line cannot grow
            // partial_ without limit.
            partial_ += c == '\t' ? ' ' : c;
        }
    }
}

// A line that only rewrote the one before it in place (a count going up) replaces it.
void ToolText::keep_line(std::string line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.empty()) return;
    if (!lines_.empty()) {
        const std::string& last = lines_.back();
        const auto words = [](const std::string& text) {
            std::string_view head(text);
            head = head.substr(0, std::min(head.size(), head.find_first_of("0123456789")));
            while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
            return head;
        };
        const std::string_view head = words(line);
        // After "Sent 128", "Sent 256" has the same head "Sent" and takes its place. A line
        // without digits, or starting with one, replaces nothing.
        if (!head.empty() && head.size() < line.size() && head == words(last)) {
            // Counted off before pop_back, which destroys the string `last` refers to; the 1
            // stands for the newline finish() adds.
            kept_bytes_ -= last.size() + 1;
            lines_.pop_back();
        }
    }
    kept_bytes_ += line.size() + 1;
    lines_.push_back(std::move(line));
    while (kept_bytes_ > most_kept_message_bytes && lines_.size() > 1) {
        kept_bytes_ -= lines_.front().size() + 1;
        lines_.pop_front();
        dropped_ = true;
    }
}

void ToolText::tool_said(std::string_view bytes) { write_out(stream_.feed(bytes)); }

void ToolText::driver_said(std::string_view line) {
    std::string text = safe_text(line, encoding_, '_');
    text += '\n';
    write_out(text);
}

void ToolText::finish() {
    write_out(stream_.finish());
    if (path_.empty()) return;
    if (!partial_.empty()) {
        keep_line(partial_);
        partial_.clear();
    }
    // Without O_CREAT the file must exist already. O_NOFOLLOW refuses a symbolic link as the last
    // component, and O_NONBLOCK keeps a FIFO from blocking the open.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    std::string text = dropped_ ? "...\n" : "";
    for (const std::string& line : lines_) {
        text += line;
        text += '\n';
    }
    write_all(fd, text);
    ::close(fd);
}

} // namespace quorel
