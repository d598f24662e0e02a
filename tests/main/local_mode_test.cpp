// SPDX-License-Identifier: MIT
// Local mode: speed and port asked for, the current directory as both paths.
#include "main_scenario.h"

namespace quorel {
namespace {

using namespace test;

// Runs the program with an argument that starts with d, which asks for speed and port in two menus
// instead of detecting a line. The keys are queued before run(), and the choices are followed to
// the command line of a recording program that stands in for dsz. The other tests check where the
// menus appear, that both paths become the current directory, and that Escape in either menu ends
// the run before a driver starts.
struct LocalCase {
    const char* arg;
    std::vector<KeyEvent> keys;
    const char* speed;
    const char* port;
};

TEST(LocalMode, SpeedAndPortReachTheDriver) {
    // Only the first letter of the argument counts, in either case. A digit chooses at once, Enter
    // takes the highlighted entry, and Down or Space moves on: two Downs from 9600 reach 38400,
    // one Space from port 1 reaches port 2.
    const LocalCase cases[] = {
        {"d", {keys::ch('9'), keys::ch('1')}, "9600", "1"},
        {"D", {keys::ch('1'), keys::ch('2')}, "19200", "2"},
        {"demo", {keys::ch('3'), keys::enter}, "38400", "1"},
        {"Dx", {keys::down, keys::down, keys::enter, keys::space, keys::enter}, "38400", "2"},
    };
    for (const LocalCase& c : cases) {
        MainScenario s;
        s.no_carrier(); // local mode needs none
        const auto record = s.root / "args.txt";
        write_recording_program(s.c_root / "dsz", record);
        for (const KeyEvent& k : c.keys) s.keys().press(k);
        s.keys().press(keys::ch('d')).press(keys::ch('a')).press(keys::space);
        EXPECT_EQ(s.run({c.arg}), 0) << c.arg;
        EXPECT_EQ(read_lines(record), (std::vector<std::string>{"port", c.port, "speed", c.speed, "rz", "C:\\"}))
            << c.arg << ": the download path is the current directory";
    }
}

TEST(LocalMode, MenusAtTopFiveLeftFiveOverTheBanner) {
    MainScenario s;
    Video speed, port;
    s.snapshot(speed);
    s.keys().press(keys::ch('9'));
    s.snapshot(port);
    s.keys().press(keys::ch('1')).press(keys::escape);
    ASSERT_EQ(s.run({"d"}), 0);
    EXPECT_EQ(text_at(speed, 5, 5, 20), "╔═════════════════╗ ");
    EXPECT_EQ(text_at(speed, 6, 5, 20), "║       9600      ║ ");
    EXPECT_EQ(text_at(speed, 7, 5, 20), "║      19200      ║ ");
    EXPECT_EQ(text_at(speed, 8, 5, 20), "║      38400      ║ ");
    EXPECT_EQ(text_at(speed, 9, 5, 20), "╚═════════════════╝ ");
    // This box is 18 columns wide, one less than the speed box. The blank after it, at column 23,
    // shows that the speed box's right border is gone.
    EXPECT_EQ(text_at(port, 6, 5, 19), "║       1        ║ ");
    EXPECT_EQ(text_at(port, 7, 5, 19), "║       2        ║ ");
    EXPECT_EQ(text_at(port, 8, 5, 19), "╚════════════════╝ ");
    EXPECT_EQ(row_text(speed, 0).substr(0, 11), "Quorel v5.0");
}

TEST(LocalMode, BothPathsAreTheCurrentDirectory) {
    MainScenario s;
    std::filesystem::create_directory(s.c_root / "WORK");
    s.start_in = s.c_root / "WORK";
    // The file names other directories than the current one, so paths taken from it would show up
    // in the window.
    write_file(s.start_in / "quorel.cfg", config_bytes("ia", "C:\\UP", "C:\\DOWN"));
    Video at_menu;
    s.keys().press(keys::ch('9')).press(keys::ch('1'));
    s.snapshot(at_menu);
    s.keys().press(keys::escape);
    ASSERT_EQ(s.run({"d"}), 0);
    EXPECT_EQ(text_at(at_menu, 4, 36, 9), "C:\\WORK  ");
    EXPECT_EQ(text_at(at_menu, 5, 36, 9), "C:\\WORK  ");
    EXPECT_EQ(read_file(s.start_in / "quorel.cfg"), config_bytes("ia", "C:\\UP", "C:\\DOWN"))
        << "the paths of the file are read but not used, and the file stays as it was";
}

TEST(LocalMode, EscapeInEitherMenuEndsTheProgram) {
    const std::vector<std::vector<KeyEvent>> scripts{{keys::escape}, {keys::ch('9'), keys::escape}};
    for (const auto& script : scripts) {
        MainScenario s;
        const auto record = s.root / "args.txt";
        write_recording_program(s.c_root / "dsz", record);
        for (const KeyEvent& k : script) s.keys().press(k);
        EXPECT_EQ(s.run({"d"}), 0);
        // No key is left over, so in the second script the port menu did open and took the Escape.
        EXPECT_TRUE(s.keys().empty());
        EXPECT_TRUE(screen_blank(s.video(), 31)) << screen_dump(s.video());
        EXPECT_FALSE(std::filesystem::exists(record)) << "no driver runs";
        s.expect_common_end();
    }
}

} // namespace
} // namespace quorel
