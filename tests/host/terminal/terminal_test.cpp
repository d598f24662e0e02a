// SPDX-License-Identifier: MIT
// The terminal as the host machine drives it: presents, keys from the terminal, and the
// hand-over to a child program.
#include "host/terminal/terminal.h"
#include "pty_child.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quorel::host {
namespace {

using namespace quorel::host::test;

// Runs a Terminal in a child process on a pseudo-terminal and judges it from both sides. The child
// checks what only it can see, such as the video mode, keys and settings during a hand-over, and
// reports a failure through its exit code, since a failed assertion there would not reach the
// parent. The parent then checks that code and, where it matters, the bytes received and the
// restored settings. Each child calls start() before using the terminal and finish() once it is
// done.
const Environment colour_utf8 = {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}};

// The segments of the output between '\x01' markers that the child writes.
std::vector<std::string> segments(const std::string& output) {
    // Starting with one empty part means that three markers give four parts, even when nothing
    // follows the last one.
    std::vector<std::string> parts{""};
    for (char c : output) {
        if (c == '\x01') parts.emplace_back();
        else parts.back() += c;
    }
    return parts;
}

TEST(Terminal, ChildHandOverPresentsFirstAndTheScreenIsRepaintedAfter) {
    termios before{};
    const Outcome outcome = run_in_pty(
        [] {
            Video video;
            Terminal terminal(video);
            if (!terminal.start(colour_utf8, nullptr) || video.mode != 3) _exit(96);
            // Hidden in the buffer, so the show sequence expected in the second segment has to
            // come from the hand-over itself.
            video.cursor_visible = false;
            terminal.present();
            terminal.session().write("\x01");
            // No present() follows this edit: release_for_child() has to send it, or the child
            // would start over an outdated screen.
            video.at(0, 0).ch = 'Z';
            video.cursor_row = 3;
            video.cursor_col = 7;
            terminal.release_for_child();
            termios modes{};
            tcgetattr(terminal.session().fd(), &modes);
            if (!(modes.c_lflag & ICANON)) _exit(97); // the child must find normal modes
            terminal.session().write("\x01");
            terminal.reclaim_after_child();
            // The buffer has not changed since the hand-over, so a full repaint here shows that
            // the terminal's old contents were forgotten.
            terminal.present();
            terminal.session().write("\x01");
            terminal.finish();
        },
        before);
    ASSERT_TRUE(WIFEXITED(outcome.status));
    ASSERT_EQ(WEXITSTATUS(outcome.status), 0);
    const auto parts = segments(outcome.output);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_NE(parts[0].find("\x1b[2J"), std::string::npos);
    // The change goes out before the child, then the cursor where the program left it, shown.
    EXPECT_EQ(parts[1].rfind("\x1b[1;1HZ\x1b[4;8H", 0), 0u) << parts[1];
    EXPECT_NE(parts[1].find("\x1b[?25h"), std::string::npos);
    EXPECT_NE(parts[2].find("\x1b[2J"), std::string::npos);
    // A repaint sends at least one byte for each of the 80 * 25 = 2000 cells.
    EXPECT_GE(parts[2].size(), 2000u);
    EXPECT_TRUE(same_modes(before, outcome.after));
}

TEST(Terminal, KeysComeFromTheTerminalAndAWaitEndsAtAKey) {
    termios before{};
    const Outcome outcome = run_in_pty(
        [] {
            Video video;
            Terminal terminal(video);
            if (!terminal.start(colour_utf8, nullptr)) _exit(96);
            const auto started = std::chrono::steady_clock::now();
            // The input was typed before the child began, so start() must not discard it, and this
            // wait should end almost at once. The 30 second limit below leaves room for a slow
            // machine.
            terminal.sleep_ms(60'000);
            const auto waited = std::chrono::steady_clock::now() - started;
            if (waited > std::chrono::seconds(30)) _exit(97);
            if (!terminal.key_waiting()) _exit(98);
            // The six bytes must become three keys: the escape sequence is one arrow key with scan
            // code 80, then comes q, and the final ESC, with nothing after it, counts as a key of
            // its own.
            const KeyEvent down = terminal.take_key();
            const KeyEvent letter = terminal.take_key();
            const KeyEvent esc = terminal.take_key();
            terminal.finish();
            if (down.scan != 80 || letter.ascii != 'q' || esc.ascii != 27) _exit(99);
        },
        before, "\x1b[Bq\x1b");
    ASSERT_TRUE(WIFEXITED(outcome.status));
    EXPECT_EQ(WEXITSTATUS(outcome.status), 0);
}

TEST(Terminal, VideoModeFollowsTheTerminal) {
    const std::pair<Environment, int> cases[] = {
        {colour_utf8, 3},
        {{{"TERM", "xterm-256color"}, {"NO_COLOR", "yes"}}, 7},
        {{{"TERM", "vt100"}, {"NO_COLOR", ""}}, 7}, // an entry without colours
        {{{"TERM", "dumb"}}, 1},                     // no cursor addressing: no text mode at all
    };
    for (const auto& [environment, mode] : cases) {
        termios before{};
        // The names are captured with initialisers because C++17 does not let a lambda capture
        // structured bindings directly.
        const Outcome outcome = run_in_pty(
            [&environment = environment, mode = mode] {
                Video video;
                Terminal terminal(video);
                if (!terminal.start(environment, nullptr)) _exit(96);
                terminal.finish();
                // A mismatch carries the actual mode out in the exit code: 107 means that mode 7
                // was chosen.
                _exit(video.mode == mode ? 0 : 100 + video.mode);
            },
            before);
        ASSERT_TRUE(WIFEXITED(outcome.status));
        EXPECT_EQ(WEXITSTATUS(outcome.status), 0) << "expected mode " << mode;
    }
}

TEST(Terminal, TooSmallIsNotATextModeAndDrawsNothing) {
    termios before{};
    const Outcome outcome = run_in_pty(
        [] {
            winsize small{};
            small.ws_col = 70;
            small.ws_row = 20;
            // The body is not given the terminal's descriptor, so it opens its controlling
            // terminal by name. The new size must be set before start(), which records it.
            const int tty = ::open("/dev/tty", O_RDWR);
            ioctl(tty, TIOCSWINSZ, &small);
            Video video;
            Terminal terminal(video);
            if (!terminal.start(colour_utf8, nullptr)) _exit(96);
            if (video.mode != 1 || !terminal.too_small_at_start()) _exit(97);
            video.at(5, 5).ch = 'X';
            terminal.present();
            terminal.finish();
            // The recorded size has to stay readable after finish().
            if (terminal.size_at_start() != TerminalSize{70, 20}) _exit(98);
        },
        before);
    ASSERT_TRUE(WIFEXITED(outcome.status));
    EXPECT_EQ(WEXITSTATUS(outcome.status), 0);
    EXPECT_EQ(outcome.output.find('X'), std::string::npos);
    EXPECT_EQ(outcome.output.find("\x1b[2J"), std::string::npos);
}

TEST(Terminal, DumbTerminalIsNotATextModeAndGetsNoEscapeSequences) {
    termios before{};
    const Outcome outcome = run_in_pty(
        [] {
            Video video;
            Terminal terminal(video);
            if (!terminal.start({{"TERM", "dumb"}}, nullptr)) _exit(96);
            if (video.mode != 1) _exit(97);
            if (terminal.cannot_show() !=
                "quorel: the terminal (TERM=dumb) cannot move its cursor; Quorel needs a terminal that can, such as "
                "xterm or linux")
                _exit(98);
            video.at(5, 5).ch = 'X';
            terminal.present();
            terminal.finish();
        },
        before);
    ASSERT_TRUE(WIFEXITED(outcome.status));
    EXPECT_EQ(WEXITSTATUS(outcome.status), 0);
    // This covers the whole run, so neither start() nor finish() may send a mode switch or its
    // undoing.
    EXPECT_EQ(outcome.output.find('\x1b'), std::string::npos) << "a dumb terminal would print them as text";
    EXPECT_EQ(outcome.output.find('X'), std::string::npos);
    EXPECT_TRUE(same_modes(before, outcome.after));
}

} // namespace
} // namespace quorel::host
