// SPDX-License-Identifier: MIT
#include "host/terminal/key_decoder.h"

#include "host/terminal/cp437.h"
#include "platform/video.h"

#include <termkey.h>

#include <cctype>
#include <cstring>
#include <new>

namespace quorel::host {
namespace {

// Some terminfo entries name "ESC [ <" as the mouse key, which makes libtermkey read SGR mouse
// reports as old-style ones; without it the CSI parser reads them right.
const char* drop_terminfo_mouse(const char* name, const char* value, void*) {
    if (value && std::strcmp(name, "key_mouse") == 0) return nullptr;
    return value;
}

std::uint8_t digit_scan(char digit) { return digit == '0' ? 11 : static_cast<std::uint8_t>(digit - '1' + 2); }

std::optional<KeyEvent> from_character(long codepoint, int modifiers, bool utf8) {
    const bool alt = (modifiers & TERMKEY_KEYMOD_ALT) != 0;
    const bool ctrl = (modifiers & TERMKEY_KEYMOD_CTRL) != 0;
    if (codepoint < 0x80 && std::isalpha(static_cast<int>(codepoint))) {
        const char letter = static_cast<char>(codepoint);
        const std::uint8_t scan_code = scan::of_letter(letter);
        if (alt) return KeyEvent{0, scan_code};
        // Backspace sent as 08h arrives as Ctrl-H.
        if (ctrl && (letter == 'h' || letter == 'H')) return KeyEvent{8, scan::backspace};
        if (ctrl) return KeyEvent{static_cast<std::uint8_t>(letter & 0x1F), scan_code};
        return KeyEvent{static_cast<std::uint8_t>(letter), scan_code};
    }
    // Without UTF-8 a byte is a byte: a letter with the eighth bit set is the Alt of a terminal
    // that sends Alt that way (xterm with metaSendsEscape off). In UTF-8 such a terminal sends
    // the character itself (U+00E4 for Alt+d), which is text and stays text.
    if (!utf8 && codepoint >= 0x80 && codepoint < 0x100 && std::isalpha(static_cast<int>(codepoint & 0x7F)))
        return KeyEvent{0, scan::of_letter(static_cast<char>(codepoint & 0x7F))};
    // Ctrl-\ is the PC's 1Ch on the backslash key: a driver's transfer window takes it as Ctrl-C.
    if (ctrl && !alt && codepoint == '\\') return KeyEvent{0x1C, 43};
    if (alt || ctrl) return std::nullopt;
    if (codepoint == ' ') return KeyEvent{' ', scan::space};
    // A terminal outside application keypad mode sends the keypad's plus as a plain '+'.
    if (codepoint == '+') return KeyEvent{'+', scan::keypad_plus};
    if (codepoint >= '0' && codepoint <= '9') {
        const char digit = static_cast<char>(codepoint);
        return KeyEvent{static_cast<std::uint8_t>(digit), digit_scan(digit)};
    }
    if (codepoint > 0x20 && codepoint < 0x7F) return KeyEvent{static_cast<std::uint8_t>(codepoint), 0};
    if (!utf8) return std::nullopt; // a byte of an unknown 8-bit character set
    const int byte = unicode_to_cp437(static_cast<char32_t>(codepoint));
    if (byte < 0x80) return std::nullopt;
    return KeyEvent{static_cast<std::uint8_t>(byte), 0};
}

std::optional<KeyEvent> from_symbol(TermKeySym sym) {
    switch (sym) {
    case TERMKEY_SYM_UP: return KeyEvent{0, scan::up};
    case TERMKEY_SYM_DOWN: return KeyEvent{0, scan::down};
    case TERMKEY_SYM_LEFT: return KeyEvent{0, scan::left};
    case TERMKEY_SYM_RIGHT: return KeyEvent{0, scan::right};
    case TERMKEY_SYM_HOME:
    case TERMKEY_SYM_FIND: return KeyEvent{0, scan::home}; // ESC [ 1 ~
    case TERMKEY_SYM_END:
    case TERMKEY_SYM_SELECT: return KeyEvent{0, scan::end}; // ESC [ 4 ~
    case TERMKEY_SYM_PAGEUP: return KeyEvent{0, scan::page_up};
    case TERMKEY_SYM_PAGEDOWN: return KeyEvent{0, scan::page_down};
    case TERMKEY_SYM_INSERT: return KeyEvent{0, 82};
    case TERMKEY_SYM_DELETE: return KeyEvent{0, 83};
    case TERMKEY_SYM_ENTER:
    case TERMKEY_SYM_KPENTER: return KeyEvent{13, scan::enter};
    case TERMKEY_SYM_ESCAPE: return KeyEvent{27, scan::escape};
    case TERMKEY_SYM_BACKSPACE:
    case TERMKEY_SYM_DEL: return KeyEvent{8, scan::backspace};
    case TERMKEY_SYM_TAB: return KeyEvent{9, scan::tab};
    case TERMKEY_SYM_SPACE: return KeyEvent{' ', scan::space};
    case TERMKEY_SYM_KPPLUS: return KeyEvent{'+', scan::keypad_plus};
    case TERMKEY_SYM_KPMINUS: return KeyEvent{'-', 74};
    case TERMKEY_SYM_KPMULT: return KeyEvent{'*', 55};
    case TERMKEY_SYM_KPDIV: return KeyEvent{'/', 53};
    case TERMKEY_SYM_KPPERIOD: return KeyEvent{'.', 83};
    default: break;
    }
    if (sym >= TERMKEY_SYM_KP0 && sym <= TERMKEY_SYM_KP9) {
        const char digit = static_cast<char>('0' + (sym - TERMKEY_SYM_KP0));
        return KeyEvent{static_cast<std::uint8_t>(digit), 0};
    }
    return std::nullopt;
}

std::optional<KeyEvent> from_function(int number) {
    if (number >= 1 && number <= 10) return KeyEvent{0, static_cast<std::uint8_t>(58 + number)};
    if (number == 11 || number == 12) return KeyEvent{0, static_cast<std::uint8_t>(133 + number - 11)};
    return std::nullopt;
}

std::optional<KeyEvent> from_mouse(TermKey* tk, const TermKeyKey& key) {
    TermKeyMouseEvent event{};
    int button = 0, line = 0, column = 0;
    if (termkey_interpret_mouse(tk, &key, &event, &button, &line, &column) != TERMKEY_RES_KEY) return std::nullopt;
    // Buttons 1 and 3 are left and right, 4 and 5 the wheel's two ways.
    if (event != TERMKEY_MOUSE_PRESS || (button != 1 && button != 3 && button != 4 && button != 5)) return std::nullopt;
    const int row = line - 1, col = column - 1;
    if (row < 0 || row >= screen_rows || col < 0 || col >= screen_cols) return std::nullopt;
    KeyEvent click;
    click.mouse_button = static_cast<std::uint8_t>(button == 3 ? 2 : button);
    click.row = row;
    click.col = col;
    return click;
}

} // namespace

KeyDecoder::KeyDecoder(const char* term, bool utf8) : utf8_(utf8) {
    const int flags = TERMKEY_FLAG_NOTERMIOS | TERMKEY_FLAG_NOSTART | (utf8 ? TERMKEY_FLAG_UTF8 : TERMKEY_FLAG_RAW);
    termkey_ = termkey_new_abstract(term && *term ? term : "xterm", flags);
    if (!termkey_) termkey_ = termkey_new_abstract("xterm", flags);
    if (!termkey_) throw std::bad_alloc();
    termkey_hook_terminfo_getstr(termkey_, drop_terminfo_mouse, nullptr);
    termkey_start(termkey_);
}

KeyDecoder::~KeyDecoder() { termkey_destroy(termkey_); }

// libtermkey 0.22 reads past its tables on a control sequence with intermediate bytes (ESC [
// # A) or with a private marker before an unexpected final byte (ESC [ ? A), and past its
// memory on one that holds controls and bytes from 80h on: a stray paste away, and no key is
// sent that way. A sequence with intermediates loses them and ends in a final byte no key has,
// so it is passed over as unknown; only the mouse's ESC [ < ... M and m keep their marker. A
// control or a byte from 7Fh on ends the sequence there the same way, and is read on its own.
// 9Bh starts a sequence wherever it is not part of a UTF-8 character.
void KeyDecoder::read_plain(unsigned char byte) {
    if (utf8_ && utf8_continuations_ > 0 && byte >= 0x80 && byte < 0xC0) {
        --utf8_continuations_;
        return;
    }
    utf8_continuations_ = 0;
    if (byte == 0x1B) sequence_ = Sequence::escape;
    else if (byte == 0x9B) sequence_ = Sequence::csi_start; // the 8-bit CSI
    else if (utf8_ && byte >= 0xC0) utf8_continuations_ = byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : byte < 0xF8 ? 3 : 0;
}

std::string KeyDecoder::filter_sequences(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (sequence_ == Sequence::escape) {
            if (byte == '[') {
                sequence_ = Sequence::csi_start;
                out += c;
                continue;
            }
            sequence_ = Sequence::none; // Esc then a key: that key read as ever
        }
        switch (sequence_) {
        case Sequence::none: read_plain(byte); break;
        case Sequence::escape: break;
        case Sequence::csi_start:
        case Sequence::csi:
        case Sequence::csi_unsafe:
            if (byte < 0x20 || byte >= 0x7F) {
                out += 'x'; // CSI x: no key
                sequence_ = Sequence::none;
                read_plain(byte);
                break;
            }
            if (sequence_ == Sequence::csi_start) {
                csi_initial_ = byte >= 0x3C && byte <= 0x3F ? byte : 0;
                sequence_ = Sequence::csi;
            }
            if (byte >= 0x20 && byte <= 0x2F) {
                sequence_ = Sequence::csi_unsafe;
                continue; // dropped
            }
            if (byte >= 0x40 && byte < 0x80) {
                const bool mouse = csi_initial_ == '<' && (byte == 'M' || byte == 'm');
                const bool unsafe = sequence_ == Sequence::csi_unsafe || (csi_initial_ != 0 && !mouse);
                sequence_ = Sequence::none;
                if (unsafe) {
                    out += 'x'; // CSI x: no key
                    continue;
                }
            }
            break;
        }
        out += c;
    }
    return out;
}

void KeyDecoder::push(std::string_view raw) {
    const std::size_t waiting = waiting_.size() - fed_;
    const std::size_t room = waiting < max_waiting_bytes ? max_waiting_bytes - waiting : 0;
    // Dropped before the filter, so that it follows only what is decoded.
    waiting_ += filter_sequences(raw.substr(0, room));
    feed();
}

void KeyDecoder::feed() {
    while (has_unfed()) {
        const std::size_t taken = termkey_push_bytes(termkey_, waiting_.data() + fed_, waiting_.size() - fed_);
        // (size_t)-1 or 0: libtermkey's buffer is full until keys are taken from it.
        if (taken == static_cast<std::size_t>(-1) || taken == 0) break;
        fed_ += taken;
    }
    if (!has_unfed()) {
        waiting_.clear();
        fed_ = 0;
    } else if (fed_ >= max_waiting_bytes / 2) {
        waiting_.erase(0, fed_);
        fed_ = 0;
    }
}

std::optional<KeyEvent> KeyDecoder::next(std::uint64_t now_ms) {
    for (;;) {
        feed();
        TermKeyKey key{};
        TermKeyResult result = termkey_getkey(termkey_, &key);
        if (result == TERMKEY_RES_AGAIN) {
            // With more bytes behind it, an unfinished sequence that fills libtermkey's whole
            // buffer is settled at once: the rest cannot reach it.
            if (!has_unfed()) {
                if (!waiting_since_) waiting_since_ = now_ms;
                if (now_ms - *waiting_since_ < static_cast<std::uint64_t>(esc_wait_ms)) return std::nullopt;
            }
            result = termkey_getkey_force(termkey_, &key);
        }
        waiting_since_.reset();
        if (result == TERMKEY_RES_NONE && has_unfed()) continue;
        if (result != TERMKEY_RES_KEY) return std::nullopt;
        // On some malformed input libtermkey reports a key whose type or symbol it never set:
        // both are read as plain numbers and checked before use.
        int type = 0, sym = 0;
        std::memcpy(&type, &key.type, sizeof type);
        std::memcpy(&sym, &key.code.sym, sizeof sym);
        std::optional<KeyEvent> event;
        switch (type) {
        case TERMKEY_TYPE_UNICODE: event = from_character(key.code.codepoint, key.modifiers, utf8_); break;
        case TERMKEY_TYPE_KEYSYM:
            if (sym >= 0 && sym < TERMKEY_N_SYMS) event = from_symbol(static_cast<TermKeySym>(sym));
            break;
        case TERMKEY_TYPE_FUNCTION: event = from_function(key.code.number); break;
        case TERMKEY_TYPE_MOUSE: event = from_mouse(termkey_, key); break;
        default: break;
        }
        if (event) return event;
    }
}

std::optional<int> KeyDecoder::wait_for_rest(std::uint64_t now_ms) const {
    if (has_unfed()) return 0;
    if (!waiting_since_) return std::nullopt;
    const std::uint64_t waited = now_ms - *waiting_since_;
    if (waited >= static_cast<std::uint64_t>(esc_wait_ms)) return 0;
    return esc_wait_ms - static_cast<int>(waited);
}

} // namespace quorel::host
