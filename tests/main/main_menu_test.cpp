// SPDX-License-Identifier: MIT
// The passes of the main menu and the ways out of it.
#include "main/main_menu.h"

#include "main/banner.h"
#include "main_scenario.h"

namespace quorel {
namespace {

using namespace test;

// The screens of one trip out of the menu and back: before `open`, after it, and after
// `close`; then Escape ends the run.
struct RoundTrip {
    Video before, open, after;
};
// Only queues the steps; the screens are filled in while run() plays them, so `seen` must live
// until run() returns and may be read only after it.
void script_round_trip(MainScenario& s, KeyEvent open, KeyEvent close, RoundTrip& seen) {
    s.snapshot(seen.before);
    s.keys().press(open);
    s.snapshot(seen.open);
    s.keys().press(close);
    s.snapshot(seen.after);
    s.keys().press(keys::escape);
}

TEST(MainMenu, ExitAndEscapeClearTheScreenDifferently) {
    struct Case {
        const char* name;
        int mode;
        KeyEvent key;
        std::uint8_t cleared_to;
        // A letter acts at once, but an arrow only moves the highlight, so that case needs Enter
        // as well.
        bool then_enter = false;
    };
    // The way out and the mode together decide the colour: only Exit on a monochrome screen clears
    // to 10, while Escape clears to 31 in both modes.
    const Case cases[] = {
        {"Escape, colour", 3, keys::escape, 31},
        {"Escape, monochrome", 7, keys::escape, 31},
        {"Exit, colour", 3, keys::ch('e'), 31},
        {"Exit, monochrome", 7, keys::ch('E'), 10},
        {"Exit chosen with the arrows", 3, keys::up, 31, true}, // Up from Download wraps to Exit
    };
    for (const Case& c : cases) {
        MainScenario s;
        s.machine.video.mode = c.mode;
        s.keys().press(c.key);
        if (c.then_enter) s.keys().press(keys::enter);
        EXPECT_EQ(s.run(), 0) << c.name;
        // The run must end because of the last key; one left over would mean that it ended too
        // early.
        EXPECT_TRUE(s.keys().empty()) << c.name;
        EXPECT_TRUE(screen_blank(s.video(), c.cleared_to)) << c.name << "\n" << screen_dump(s.video());
        s.expect_common_end();
    }
}

TEST(MainMenu, LeftAndRightStartANewPass) {
    MainScenario s;
    Video first, after_left, after_right;
    s.snapshot(first);
    s.keys().press(keys::left);
    s.snapshot(after_left);
    s.keys().press(keys::right);
    s.snapshot(after_right);
    s.keys().press(keys::escape);
    ASSERT_EQ(s.run(), 0);
    EXPECT_EQ(first.cells, after_left.cells);
    EXPECT_EQ(first.cells, after_right.cells);
    // Equal screens alone would also pass if the menu had never been drawn, so its text is looked
    // for as well.
    EXPECT_NE(text_at(first, 10, 0, 80).find("Download"), std::string::npos);
}

TEST(MainMenu, TheBottomBarNamesTheDirectionChosen) {
    MainScenario s("ia");
    Video download, upload, back;
    s.keys().press(keys::ch('d'));
    s.snapshot(download);
    // Escape leaves the protocol list for the main menu, where U is then read as Upload. The same
    // Escape after the upload list must bring back the banner's own bottom line.
    s.keys().press(keys::escape).press(keys::ch('u'));
    s.snapshot(upload);
    s.keys().press(keys::escape);
    s.snapshot(back);
    s.keys().press(keys::escape);
    ASSERT_EQ(s.run(), 0);
    EXPECT_EQ(row_text(download, 24), padded(" Download: choose the protocol that receives the file", 80));
    EXPECT_EQ(row_text(upload, 24), padded(" Upload: choose the protocol that sends the file", 80));
    EXPECT_EQ(row_text(back, 24), banner_bottom_line());
    for (const Video* v : {&download, &upload}) {
        EXPECT_TRUE(attr_run(*v, 24, 0, 80, 112));
        EXPECT_NE(text_at(*v, 9, 0, 80).find("Select Protocol"), std::string::npos) << "the protocol menu is open";
    }
}

TEST(MainMenu, ShellRunsTheInterpreterAndTheMenuReturns) {
    MainScenario s;
    const auto record = s.root / "shell.txt";
    const auto shell = s.root / "myshell";
    // The script writes its own name and its argument count, one per line, to a file outside the
    // C: directory, which proves both that it ran and how it was called.
    write_file(shell, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$#\" > '" + record.string() + "'\n");
    // The owner needs the execute bit, without which the script could not be started.
    std::filesystem::permissions(shell, std::filesystem::perms::owner_all);
    s.environment["COMSPEC"] = shell.string();
    // Both variables are set so that the choice shows: if SHELL were taken, /bin/false would run
    // and leave no record.
    s.environment["SHELL"] = "/bin/false";
    Video before, after;
    s.snapshot(before);
    s.keys().press(keys::ch('s'));
    s.snapshot(after);
    s.keys().press(keys::escape);
    ASSERT_EQ(s.run(), 0);
    EXPECT_EQ(read_lines(record), (std::vector<std::string>{shell.string(), "0"}))
        << "argument zero is the program's name, and no other argument";
    EXPECT_EQ(before.cells, after.cells) << "the banner and the menu come back";
}

// What the screen holds while the interpreter runs: a DOS view that looks at the screen
// when the shell starts.
class ShellWatch : public Dos {
public:
    // Takes over the real services but only refers to the screen, which must therefore outlive
    // this object. Calls are passed on unchanged except run_shell(), which starts nothing.
    ShellWatch(std::unique_ptr<Dos> real, Video& video) : real_(std::move(real)), video_(video) {}
    int current_drive() override { return real_->current_drive(); }
    void select_drive(int d) override { real_->select_drive(d); }
    bool drive_exists(int d) override { return real_->drive_exists(d); }
    std::string current_directory(int d) override { return real_->current_directory(d); }
    std::string getcwd() override { return real_->getcwd(); }
    int change_directory(std::string_view p) override { return real_->change_directory(p); }
    int find_first(std::string_view p, std::uint8_t m, FindRecord& r) override { return real_->find_first(p, m, r); }
    int find_next(FindRecord& r) override { return real_->find_next(r); }
    int get_attributes(std::string_view p, std::uint8_t& a) override { return real_->get_attributes(p, a); }
    int set_attributes(std::string_view p, std::uint8_t a) override { return real_->set_attributes(p, a); }
    int disk_free(int d, DiskFree& f) override { return real_->disk_free(d, f); }
    int open(std::string_view p, OpenMode m, int& h) override { return real_->open(p, m, h); }
    int create(std::string_view p, int& h) override { return real_->create(p, h); }
    int create_new(std::string_view p, int& h) override { return real_->create_new(p, h); }
    int read(int h, void* b, std::size_t n, std::size_t& d) override { return real_->read(h, b, n, d); }
    int write(int h, const void* b, std::size_t n, std::size_t& d) override { return real_->write(h, b, n, d); }
    int seek(int h, std::int64_t o, SeekFrom f, std::int64_t& p) override { return real_->seek(h, o, f, p); }
    int close(int h) override { return real_->close(h); }
    int remove(std::string_view p) override { return real_->remove(p); }
    int rename(std::string_view f, std::string_view t) override { return real_->rename(f, t); }
    // The default is repeated because C++ takes default arguments from the static type of the
    // call, not from the function that is overridden.
    ExecResult exec(std::string_view n, const std::vector<std::string>& a,
                    std::optional<std::size_t> f = std::nullopt) override {
        return real_->exec(n, a, f);
    }
    ExecResult run_shell(std::string_view p, std::string_view a) override {
        // A copy, because the program goes on drawing on the same screen afterwards; a reference
        // would show the later state.
        seen = video_;
        program = p;
        argv0 = a;
        ExecResult r;
        r.outcome = ExecResult::Outcome::not_found; // as if it could not be started
        return r;
    }
    void run_command(std::string_view c) override { real_->run_command(c); }
    std::optional<std::string> getenv(std::string_view n) override { return real_->getenv(n); }

    Video seen;
    std::string program, argv0;

private:
    std::unique_ptr<Dos> real_;
    Video& video_;
};

TEST(MainMenu, ShellScreenAndAFailedStart) {
    MainScenario s;
    s.environment["COMSPEC"] = "C:\\COMMAND.COM";
    // Called before the pointer is moved into the watcher, which passes its calls on through it
    // and so needs a real object there.
    s.dos();
    auto watch = std::make_unique<ShellWatch>(std::move(s.machine.dos), s.machine.video);
    // Taken before the move below. Moving the unique_ptr hands over ownership but not the object's
    // place, so w stays valid while the machine holds the watcher.
    ShellWatch& w = *watch;
    s.machine.dos = std::move(watch);
    RoundTrip seen;
    script_round_trip(s, keys::ch('S'), keys::ch('x'), seen);
    ASSERT_EQ(s.run(), 0);

    EXPECT_EQ(w.program, "C:\\COMMAND.COM");
    EXPECT_EQ(w.argv0, "C:\\COMMAND.COM");
    EXPECT_EQ(row_text(w.seen, 0), padded("Type \"exit\" to return to Quorel."));
    EXPECT_TRUE(attr_run(w.seen, 0, 0, 80, 31));
    for (int row = 1; row < 25; ++row) EXPECT_TRUE(attr_run(w.seen, row, 0, 80, 31)) << row;
    EXPECT_EQ(row_text(w.seen, 1), padded(""));
    // The cursor waits under the heading, at the start of row 1, so the output of a shell begins
    // there and does not overwrite the line about "exit".
    EXPECT_EQ(w.seen.cursor_row, 1);
    EXPECT_EQ(w.seen.cursor_col, 0);
    // run_shell() gave only the outcome not_found, so the message has no system reason after it,
    // unlike those in the next test.
    EXPECT_EQ(row_text(seen.open, 1), padded("C:\\COMMAND.COM could not be started -- press a key."));
    EXPECT_EQ(seen.before.cells, seen.after.cells) << "after the key the menu returns";
}

// A command interpreter that cannot be started: its reason on one line, then the menu again.
TEST(MainMenu, ShellThatCannotStartSaysWhy) {
    struct Case {
        const char* name;
        std::string comspec; // "@" stands for the scenario's root directory
        std::string shown;
    };
    // The value is taken whole as a program name: "/bin/sh -i" is not split into a program and an
    // argument, so no such file is found. A name without a slash is looked for along PATH and has
    // its own message.
    const Case cases[] = {
        {"missing", "@/no-such-shell", "@/no-such-shell could not be started: No such file or directory"},
        {"not executable", "@/plain.txt", "@/plain.txt is not a program the system can run"},
        {"holding blanks", "/bin/sh -i", "/bin/sh -i could not be started: No such file or directory"},
        {"not along PATH", "no-such-shell", "no-such-shell: no such program along PATH"},
    };
    for (const Case& c : cases) {
        MainScenario s;
        // Puts the scenario's root in place of the first @; a text without one comes back
        // unchanged. Setting and expected message go through it alike, as the root is known only
        // at run time.
        auto rooted = [&s](std::string text) {
            if (auto at = text.find('@'); at != std::string::npos) text.replace(at, 1, s.root.path().string());
            return text;
        };
        write_file(s.root / "plain.txt", "echo not a program\n");
        s.environment["COMSPEC"] = rooted(c.comspec);
        RoundTrip seen;
        script_round_trip(s, keys::ch('s'), keys::enter, seen);
        ASSERT_EQ(s.run(), 0) << c.name;
        std::string line = rooted(c.shown) + " -- press a key.";
        // The ending " -- press a key." takes 16 of the 80 columns, so a long message is cut to 64
        // and the ending stays whole. A message of 70 characters would need 86 and loses its last
        // 6. This happens when the root directory has a long name.
        if (line.size() > 80) line = rooted(c.shown).substr(0, 80 - 16) + " -- press a key.";
        EXPECT_EQ(row_text(seen.open, 1), padded(line)) << c.name;
        EXPECT_EQ(row_text(seen.open, 0), padded("Type \"exit\" to return to Quorel.")) << c.name;
        EXPECT_EQ(seen.before.cells, seen.after.cells) << c.name << ": the menu returns after the key";
    }
}

TEST(MainMenu, CommandInterpreterChoice) {
    struct Case {
        std::map<std::string, std::string> env;
        const char* program;
    };
    // COMSPEC comes first, then SHELL, then /bin/sh. An empty COMSPEC counts as not set, so the
    // third case falls through to SHELL.
    const std::vector<Case> cases{
        {{{"COMSPEC", "/bin/bash"}, {"SHELL", "/bin/zsh"}}, "/bin/bash"},
        {{{"SHELL", "/bin/zsh"}}, "/bin/zsh"},
        {{{"COMSPEC", ""}, {"SHELL", "/bin/zsh"}}, "/bin/zsh"},
        {{}, "/bin/sh"},
    };
    for (const Case& c : cases) {
        Scenario s;
        // The environment is replaced as a whole before dos() is asked, so the case's own
        // variables are the only ones in it.
        s.environment = c.env;
        EXPECT_EQ(command_interpreter(s.dos()), c.program);
    }
}

TEST(MainMenu, ChangeWhichPathClosedWithEscapeChangesNothing) {
    MainScenario s;
    RoundTrip seen;
    script_round_trip(s, keys::ch('c'), keys::escape, seen);
    ASSERT_EQ(s.run(), 0);
    // Without this check the test would also pass if C did nothing, since the screens before and
    // after would be equal anyway.
    bool asked = false;
    for (int row = 0; row < 25; ++row)
        asked |= row_text(seen.open, row).find("Change which path?") != std::string::npos;
    EXPECT_TRUE(asked) << screen_dump(seen.open);
    EXPECT_EQ(seen.before.cells, seen.after.cells);
}

TEST(MainMenu, ChangePathsEditsTheChosenPathForTheRun) {
    struct Case {
        std::vector<KeyEvent> choose; // in the "Change which path?" box
        int row;                      // of the path window that changes
    };
    const Case cases[] = {
        {{keys::enter}, 4},                  // "Upload path" is preselected
        {{keys::left, keys::enter}, 5},      // "Download"
    };
    for (const Case& c : cases) {
        MainScenario s;
        std::filesystem::create_directory(s.c_root / "NEW");
        Video after;
        s.keys().press(keys::ch('c'));
        for (const KeyEvent& k : c.choose) s.keys().press(k);
        // The field opens with the old path in it. Thirty Backspaces are more than the 7
        // characters of C:\DOWN, and those left over at the empty field do no harm.
        s.keys().press(keys::backspace, 30).type("C:\\NEW\n");
        s.snapshot(after);
        s.keys().press(keys::escape);
        ASSERT_EQ(s.run(), 0);
        // The two blanks after the name show that the end of a longer old path such as C:\DOWN was
        // wiped.
        EXPECT_EQ(text_at(after, c.row, 36, 8), "C:\\NEW  ") << screen_dump(after);
        // 9 - row swaps the two rows, 4 to 5 and 5 to 4, so this reads the path that was not
        // chosen.
        EXPECT_EQ(text_at(after, 9 - c.row, 36, 4), c.row == 4 ? "C:\\D" : "C:\\U") << "the other path stays";
        EXPECT_EQ(read_file(s.c_root / "quorel.cfg"), config_bytes("ia", "C:\\UP", "C:\\DOWN"))
            << "a changed path is not written to the file";
    }
}

} // namespace
} // namespace quorel
