// SPDX-License-Identifier: MIT
// Start-up: the ways it ends before the main menu, and the banner screen with the paths.
#include "main/banner.h"
#include "main_scenario.h"

namespace quorel {
namespace {

using namespace test;

// These three are also compared by address in ExitCodes to tell the refusals apart, so the table
// must use the constants themselves; an equal literal written out there need not match.
constexpr const char* online = "Quorel:  You must be online to use this program.";
constexpr const char* baud = "Hardware problem -- Baud rate could not be determined";
constexpr const char* corrupted = "Quorel.cfg is corrupted.  Exiting . . .";

struct ExitCase {
    const char* name;
    std::vector<std::string> args;
    bool carrier;
    // The speed is 115200 / divisor: 48 gives 2400 bps, 6 gives 19200 and 3 gives 38400.
    std::uint16_t divisor;
    // An empty string is not the same as nothing: it writes a file that ends right after the
    // header.
    std::optional<std::string> lines; // what follows the header; nothing: the standard three lines
    bool escape_at_menu;              // the main menu is reached and left with Escape
    int status;
    const char* row4; // the message expected at row 4 (nullptr: none checked)
    const char* row10;
};

// The rows also fix the order of the checks: a short file with no carrier ends with 251, not 255,
// so the configuration is read first. A single argument, even an empty one, gets past the carrier
// check, while two arguments do not. The codes 252, 251 and 250 tell which of the three lines is
// the first one missing.
const ExitCase exit_cases[] = {
    {"no argument, no carrier", {}, false, 48, {}, false, 255, online, nullptr},
    {"two arguments, no carrier", {"x", "y"}, false, 48, {}, false, 255, online, nullptr},
    {"no argument, 38400 bps", {}, true, 3, {}, false, 254, baud, nullptr},
    {"two arguments, 19200 bps", {"a", "b"}, true, 6, {}, false, 254, baud, nullptr},
    {"no argument, 2400 bps", {}, true, 48, {}, true, 0, nullptr, nullptr},
    {"argument x skips the refusals", {"x"}, false, 48, {}, true, 0, nullptr, nullptr},
    {"argument x with an unknown speed", {"x"}, true, 3, {}, true, 0, nullptr, nullptr},
    {"an empty argument is not local mode", {""}, false, 48, {}, true, 0, nullptr, nullptr},
    {"no letters line", {"x"}, true, 48, "", false, 252, nullptr, corrupted},
    {"no upload path line", {"x"}, true, 48, "ia\n", false, 251, nullptr, corrupted},
    {"no download path line", {"x"}, true, 48, "ia\nC:\\UP\n", false, 250, nullptr, corrupted},
    {"a short file is reported before the carrier", {}, false, 48, "ia\n", false, 251, nullptr, corrupted},
};

TEST(StartUp, ExitCodes) {
    for (const ExitCase& c : exit_cases) {
        MainScenario s;
        // The header literal is split after \x1A because a hex escape takes in every hex digit
        // that follows, and 0500 would become part of it.
        if (c.lines)
            write_file(s.c_root / "quorel.cfg", std::string("Quorel protocol configuration file\x1A" "0500") + *c.lines);
        if (!c.carrier) s.no_carrier();
        s.machine.ports.uart[0].divisor = c.divisor;
        // The key is scripted only where the menu is reached; in the other cases it would stay
        // unread and fail the check for an empty script.
        if (c.escape_at_menu) s.keys().press(keys::escape);
        EXPECT_EQ(s.run(c.args), c.status) << c.name;
        // The host is told which refusal it was, so it can say why on standard error.
        const int refusal = c.row4 == online ? -1 : c.row4 == baud ? -2 : 0;
        // A corrupted configuration is no line refusal, so those rows expect 0 here.
        EXPECT_EQ(s.line_refusal, refusal) << c.name;
        EXPECT_TRUE(s.keys().empty()) << c.name;
        s.expect_common_end();
        if (c.row4) {
            EXPECT_EQ(row_text(s.video(), 4), padded(c.row4)) << c.name;
            EXPECT_EQ(row_text(s.video(), 5), padded("exiting.")) << c.name;
            EXPECT_TRUE(attr_run(s.video(), 4, 0, 80, 31)) << c.name;
            EXPECT_EQ(row_text(s.video(), 0), banner_title_line()) << c.name << ": the banner stays";
        }
        if (c.row10) {
            EXPECT_EQ(row_text(s.video(), 10), padded(c.row10)) << c.name;
            EXPECT_TRUE(attr_run(s.video(), 10, 0, 80, 31)) << c.name;
        }
    }
}

// With the argument x a port needs no carrier, but at least one of the two must exist.
TEST(StartUp, ArgumentXStillNeedsOnePortThere) {
    struct Case {
        const char* name;
        bool com1, com2; // the port has a base address
        int status;
    } cases[] = {
        {"neither port", false, false, 255},
        {"only COM2, without a carrier", false, true, 0},
        {"only COM1, without a carrier", true, false, 0},
    };
    for (const Case& c : cases) {
        MainScenario s;
        s.no_carrier();
        // A base address of 0 marks the port as absent.
        if (!c.com1) s.machine.ports.uart[0].base = 0;
        if (!c.com2) s.machine.ports.uart[1].base = 0;
        if (c.status == 0) s.keys().press(keys::escape);
        EXPECT_EQ(s.run({"x"}), c.status) << c.name;
        EXPECT_TRUE(s.keys().empty()) << c.name;
        s.expect_common_end();
        if (c.status != 0) {
            // Having no port at all is refused just as a missing carrier is, with the same message
            // and the same value for the host.
            EXPECT_EQ(s.line_refusal, -1) << c.name << ": the host says why on standard error";
            EXPECT_EQ(row_text(s.video(), 4), padded(online)) << c.name;
            EXPECT_EQ(row_text(s.video(), 5), padded("exiting.")) << c.name;
        }
    }
}

TEST(StartUp, NotAnEightyColumnTextModeEndsWithOneAndDrawsNothing) {
    // Modes 0 and 1 are text of 40 columns, 4 and 13 are graphics.
    for (int mode : {0, 1, 4, 13}) {
        MainScenario s;
        s.machine.video.mode = mode;
        // Copied before the run, so that even one changed cell shows up below.
        const Video before = s.machine.video;
        EXPECT_EQ(s.run(), 1) << mode;
        EXPECT_EQ(before.cells, s.video().cells) << mode;
        EXPECT_TRUE(s.video().cursor_visible);
    }
}

TEST(StartUp, BannerAndPathWindow) {
    MainScenario s("ia", "C:\\UP", "C:\\A_VERY_LONG_DIRECTORY_NAME\\AND_ANOTHER_ONE\\X");
    Video at_menu;
    // The screen is taken while the menu waits for its key, before Escape ends the program.
    s.snapshot(at_menu);
    s.keys().press(keys::escape);
    ASSERT_EQ(s.run(), 0);

    EXPECT_EQ(row_text(at_menu, 0), banner_title_line());
    // The check above compares the row with the function that builds it; this one pins the text
    // itself for the first 41 columns.
    EXPECT_EQ(banner_title_line().substr(0, 41), padded("Quorel v5.0", 41));
    EXPECT_TRUE(attr_run(at_menu, 0, 0, 80, 112));
    EXPECT_EQ(row_text(at_menu, 24), banner_bottom_line());
    EXPECT_TRUE(attr_run(at_menu, 24, 0, 80, 112));
    EXPECT_EQ(text_at(at_menu, 1, 0, 20), " [Escape] to quit   ");
    EXPECT_TRUE(attr_run(at_menu, 1, 0, 80, 31));

    // The window on rows 3 to 6, columns 20 to 60, its shadow below and to the right.
    EXPECT_EQ(text_at(at_menu, 3, 20, 41), "╒" + std::string() + [] {
        // The line character takes several bytes in UTF-8, so it is appended 39 times instead of
        // using the string's fill constructor. With the two corners that makes 41 columns.
        std::string s;
        for (int i = 0; i < 39; ++i) s += "═";
        return s;
    }() + "╕");
    // Between the borders are 39 columns: 15 of label, 5 of path and 19 blanks.
    EXPECT_EQ(text_at(at_menu, 4, 20, 41), "│  Upload path: C:\\UP" + std::string(19, ' ') + "│");
    // A long path is cut at the window's inside edge.
    EXPECT_EQ(text_at(at_menu, 5, 20, 41), "│Download path: C:\\A_VERY_LONG_DIRECTORY│");
    EXPECT_TRUE(attr_run(at_menu, 4, 21, 15, 112));
    // The path has an attribute of its own, which covers just its characters: 5 here, and for the
    // cut path below the full 24 from column 36 to 59.
    EXPECT_TRUE(attr_run(at_menu, 4, 36, 5, 113));
    EXPECT_TRUE(attr_run(at_menu, 5, 21, 15, 112));
    EXPECT_TRUE(attr_run(at_menu, 5, 36, 24, 113));
    EXPECT_EQ(at_menu.at(4, 20).attr, 112);
}

// Only the newline ends a line of the file. A carriage return before it stays in the value, and a
// NUL ends the path that is shown.
TEST(StartUp, ConfigLinesWithCarriageReturnsAndNulBytesAreTakenAsTheyCome) {
    MainScenario s;
    std::string body = "Quorel protocol configuration file\x1A" "0500ia\r\nC:\\UP\r\nC:\\D";
    // Added as a single character, since a string built from a literal would stop at the NUL.
    body += '\0';
    body += "WN\n";
    write_file(s.c_root / "quorel.cfg", body);
    Video at_menu;
    s.snapshot(at_menu);
    s.keys().press(keys::escape);
    ASSERT_EQ(s.run(), 0);
    // The path starts at column 36 and C:\UP fills five cells, so the carriage return is at column
    // 41.
    EXPECT_EQ(at_menu.at(4, 36 + 5).ch, '\r') << "the carriage return stays part of the upload path";
    // The blank in the fifth cell shows that the WN after the NUL is not drawn.
    EXPECT_EQ(text_at(at_menu, 5, 36, 5), "C:\\D ");
}

} // namespace
} // namespace quorel
