// SPDX-License-Identifier: MIT
// The first-run dialog: what it shows, what it refuses, and the file it writes.
#include "main/first_run_setup.h"

#include "failing_dos.h"
#include "main_scenario.h"

#include <map>
#include <set>

namespace quorel {
namespace {

using namespace test;

// Apart from the check of the row table, the tests play a whole run of the program without a
// usable quorel.cfg. A scenario queues keys and snapshots first, then run() takes them in order:
// upload path, download path, protocol menu and, once the file is written, the main menu, which
// the last Escape leaves. Afterwards the file's bytes are compared with config_bytes() and the
// snapshots with the expected text, colours and cursor. Where stray files matter, the directory
// listing is compared as a sorted set, so the order in which the disk returns names has no effect.
std::set<std::string> files_of(const std::filesystem::path& directory) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(directory)) names.insert(e.path().filename().string());
    return names;
}

// No quorel.cfg yet; C:\UP and C:\DOWN exist.
struct SetupScenario : MainScenario {
    // Runs after the base constructor, so it takes away any file set up there; remove() does not
    // fail when there is none. A test that needs an old file must write it after this point.
    SetupScenario() { std::filesystem::remove(c_root / "quorel.cfg"); }
    std::string written() { return read_file(c_root / "quorel.cfg"); }
};

TEST(FirstRunSetup, ProtocolRows) {
    const auto& rows = setup_protocol_rows();
    // Stops the test here on a wrong count, since rows[11] is read below. Index 0 is A, 1 to 9 are
    // the digits, 10 is the digit 0 and 11 is Q.
    ASSERT_EQ(rows.size(), 12u);
    for (const std::string& row : rows) EXPECT_EQ(row.size(), 51u) << row;
    EXPECT_EQ(rows[0], padded("  A)  All protocols listed", 51));
    EXPECT_EQ(rows[3], "  3)  Kermit      PCKermit - Columbia University   ");
    EXPECT_EQ(rows[4], "  4)  K9XModem    Crater Rim Software              ");
    EXPECT_EQ(rows[6], "  6)  MegaLink    P & M Software                   ");
    EXPECT_EQ(rows[9], "  9)  ZModem      Omen Technology                  ");
    // Only the key and the name are compared: 6 columns for "  0)  " and 12 for the padded name
    // make 18.
    EXPECT_EQ(rows[10].substr(0, 18), "  0)  MPt         ");
    EXPECT_EQ(rows[1].substr(0, 18), "  1)  CModem      ");
    EXPECT_EQ(rows[11], padded("  Q)  Quit", 51));
}

TEST(FirstRunSetup, ChoicesGiveTheLettersLine) {
    struct Case {
        const char* keys;
        const char* letters;
    };
    // Digits 1 to 9 give a to i and 0 gives j, in the order pressed: "91q" gives "ia", "52q" gives
    // "eb". A repeated digit adds nothing, so "99q" gives "i". A replaces earlier choices with all
    // ten in table order and closes the menu without Q, as "3a" shows.
    const Case cases[] = {
        {"q", ""},          {"91q", "ia"},          {"3a", "abcdefghij"}, {"99q", "i"},
        {"1234567890Q", "abcdefghij"}, {"0A", "abcdefghij"}, {"52q", "eb"},
    };
    for (const Case& c : cases) {
        SetupScenario s;
        s.keys().type("C:\\UP\nC:\\DOWN\n").type(c.keys).press(keys::escape);
        EXPECT_EQ(s.run(), 0) << c.keys;
        EXPECT_EQ(s.written(), config_bytes(c.letters, "C:\\UP", "C:\\DOWN")) << c.keys;
    }
}

// The 9 chosen before the second Escape is still in the file as "i", so Escape drops no choice.
// Only the Escape after q reaches the main menu and ends the run.
TEST(FirstRunSetup, EscapeInTheProtocolMenuShowsItAgain) {
    SetupScenario s;
    s.keys().type("C:\\UP\nC:\\DOWN\n").press(keys::escape).type("9").press(keys::escape).type("q");
    s.keys().press(keys::escape);
    EXPECT_EQ(s.run(), 0);
    EXPECT_EQ(s.written(), config_bytes("i", "C:\\UP", "C:\\DOWN"));
}

TEST(FirstRunSetup, ThePathEntries) {
    SetupScenario s;
    Video upload, download;
    s.snapshot(upload);
    s.keys().type("C:\\UP\\\n"); // a trailing backslash is taken off
    s.snapshot(download);
    s.keys().type("C:\\\nq").press(keys::escape); // C:\ is kept as C:
    ASSERT_EQ(s.run(), 0);
    EXPECT_EQ(s.written(), config_bytes("", "C:\\UP", "C:"));

    EXPECT_EQ(row_text(upload, 0).substr(0, 11), "Quorel v5.0") << "the title bar stays";
    std::string top = "╔";
    // The box is 56 columns wide, 54 bars and two corners, from column 12 to 67, which leaves 12
    // blanks on either side of 80 columns. The bars are appended one by one because each is
    // several bytes in UTF-8.
    for (int i = 0; i < 54; ++i) top += "═";
    EXPECT_EQ(text_at(upload, 8, 12, 56), top + "╗");
    EXPECT_EQ(text_at(upload, 8, 0, 12) + text_at(upload, 8, 68, 12), std::string(24, ' '));
    EXPECT_EQ(text_at(upload, 9, 12, 28), "║   Enter path for uploads: ");
    EXPECT_TRUE(attr_run(upload, 9, 16, 23, 14));
    EXPECT_TRUE(attr_run(upload, 9, 13, 3, 15));
    EXPECT_TRUE(attr_run(upload, 10, 13, 54, 15));
    EXPECT_EQ(upload.at(9, 12).attr, 22);
    EXPECT_TRUE(attr_run(upload, 7, 0, 80, 31));
    EXPECT_EQ(row_text(upload, 7), padded(""));
    EXPECT_EQ(upload.cursor_row, 9);
    // The border and prompt fill 28 columns from column 12, so typing starts at 12 + 28 = 40.
    EXPECT_EQ(upload.cursor_col, 40);

    EXPECT_EQ(text_at(download, 9, 19, 26), "Your upload path is: C:\\UP");
    EXPECT_TRUE(attr_run(download, 9, 19, 20, 14));
    // The label takes 20 columns from 19 and a blank follows, so the accepted path starts at
    // column 40, directly above the cursor of the new entry.
    EXPECT_TRUE(attr_run(download, 9, 40, 5, 15));
    EXPECT_EQ(text_at(download, 10, 19, 20), "Enter download path:");
    EXPECT_TRUE(attr_run(download, 10, 19, 20, 14));
    EXPECT_EQ(download.cursor_row, 10);
    EXPECT_EQ(download.cursor_col, 40);
}

TEST(FirstRunSetup, InvalidEntriesAreAskedAgain) {
    struct Case {
        const char* entry;
        const char* message; // row 7 from column 12
    };
    // "UP" is refused although C:\UP exists: a bare name does not count as a path here. A drive
    // alone gets a message of its own, while a missing drive with a directory gets the path
    // message.
    const Case cases[] = {
        {"C:\\NOPE", "Invalid path: C:\\NOPE"},
        {"UP", "Invalid path: UP"},
        {"Q:", "Invalid drive"},
        {"Q:\\DATA", "Invalid path: Q:\\DATA"},
    };
    for (const Case& c : cases) {
        // Each bad entry is tried at both prompts. For the second one a good upload path goes
        // first, and only the download path remains to be typed after the refusal.
        for (bool download : {false, true}) {
            SetupScenario s;
            Video again;
            if (download) s.keys().type("C:\\UP\n");
            s.keys().type(std::string(c.entry) + "\n");
            s.snapshot(again);
            s.keys().type(download ? "C:\\DOWN\n" : "C:\\UP\nC:\\DOWN\n").type("q").press(keys::escape);
            ASSERT_EQ(s.run(), 0) << c.entry;
            EXPECT_EQ(row_text(again, 7), padded(std::string(12, ' ') + c.message)) << c.entry;
            EXPECT_TRUE(attr_run(again, 7, 0, 80, 31)) << c.entry;
            // The first word tells which prompt came back. "Your" at column 19 means the accepted
            // upload path was kept and only the download path is asked again.
            EXPECT_EQ(text_at(again, 9, download ? 19 : 16, 4), download ? "Your" : "Ente") << c.entry;
            EXPECT_EQ(s.written(), config_bytes("", "C:\\UP", "C:\\DOWN")) << c.entry;
        }
    }
}

TEST(FirstRunSetup, ProtocolsSelectedArea) {
    SetupScenario s;
    Video one, nine, ten;
    s.keys().type("C:\\UP\nC:\\DOWN\n").type("9");
    s.snapshot(one);
    s.keys().type("12345678");
    s.snapshot(nine);
    s.keys().type("0");
    s.snapshot(ten);
    s.keys().type("q").press(keys::escape);
    ASSERT_EQ(s.run(), 0);
    EXPECT_EQ(s.written(), config_bytes("iabcdefghj", "C:\\UP", "C:\\DOWN"));

    EXPECT_EQ(row_text(one, 6), padded(std::string(18, ' ') + "Select protocols you want to implement:"));
    EXPECT_EQ(row_text(one, 21), padded(std::string(14, ' ') + "ZModem"));
    EXPECT_TRUE(attr_run(one, 21, 0, 80, 31));

    // The area has three columns of 18, 18 and 14 characters, 50 in all, starting at screen
    // columns 14, 32 and 50.
    const auto area = [](const Video& v, int row) { return text_at(v, row, 14, 50); };
    // Chosen: ZModem, CModem, JModem, Kermit, K9Xmodem, Lynx, MegaLink, Super8k, YModem.
    EXPECT_EQ(area(nine, 21), padded("ZModem", 18) + padded("Kermit", 18) + padded("MegaLink", 14));
    // Names run down three rows before moving right. Lynx, the sixth chosen, has index 5: row 21 +
    // 5 % 3 = 23, column 14 + 18 * (5 / 3) = 32.
    EXPECT_EQ(area(nine, 22), padded("CModem", 18) + padded("K9Xmodem", 18) + padded("Super8k", 14));
    EXPECT_EQ(area(nine, 23), padded("JModem", 18) + padded("Lynx", 18) + padded("YModem", 14));
    // Nine names fill the 3 by 3 area, so the tenth choice changes nothing on these rows. It still
    // counts: the file ends in j.
    for (int row = 20; row < 24; ++row) EXPECT_EQ(row_text(nine, row), row_text(ten, row)) << "the tenth is not shown";
}

// The second text has the 35-byte heading but only three characters of the version; the third has
// a full version, 0400. The literal is split after \x1A because the digits behind it would
// otherwise be read as part of the hex escape.
TEST(FirstRunSetup, OutdatedOrShortFilesAreReplaced) {
    const std::vector<std::string> files{
        "", "Quorel protocol configuration file\x1A" "050", std::string(35, 'x') + "0400ia\nC:\\X\nC:\\Y\n"};
    for (const std::string& old : files) {
        SetupScenario s;
        write_file(s.c_root / "quorel.cfg", old);
        s.keys().type("C:\\UP\nC:\\DOWN\n91q").press(keys::escape);
        EXPECT_EQ(s.run(), 0);
        EXPECT_EQ(s.written(), config_bytes("ia", "C:\\UP", "C:\\DOWN"));
    }
}

TEST(FirstRunSetup, AFileThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
    SetupScenario s;
    std::filesystem::create_directory(s.c_root / "NEW");
    const std::string old = std::string(35, 'x') + "0400old\n";
    write_file(s.c_root / "quorel.cfg", old);
    s.dos();
    // FailingDos holds only a reference, so this type also keeps the real services alive. The base
    // is initialised from *r while r still owns them; the move into the member afterwards leaves
    // the object at the same address.
    struct Owning : FailingDos {
        Owning(std::unique_ptr<Dos> r) : FailingDos(*r, Fault::rename), real(std::move(r)) {}
        std::unique_ptr<Dos> real;
    };
    s.machine.dos = std::make_unique<Owning>(std::move(s.machine.dos));
    Video report, at_menu;
    // Every step up to the rename succeeds, so the failure comes when the new contents are already
    // written. The report then waits for a key, which the Enter below supplies.
    s.keys().type("C:\\NEW\nC:\\UP\n9q");
    s.snapshot(report);
    s.keys().press(keys::enter);
    s.snapshot(at_menu);
    // Opens the protocol list to show that the choice of 9, ZModem, is in effect although it never
    // reached the file.
    s.keys().press(keys::ch('d'));
    Video list;
    s.snapshot(list);
    s.keys().press(keys::escape).press(keys::escape);
    ASSERT_EQ(s.run(), 0);

    EXPECT_EQ(row_text(report, 10), padded(std::string(12, ' ') + "Quorel.cfg could not be written: access was denied."));
    EXPECT_EQ(row_text(report, 11), padded(std::string(12, ' ') + "Quorel goes on with these settings for this run only."));
    EXPECT_EQ(text_at(at_menu, 4, 36, 6), "C:\\NEW");
    EXPECT_EQ(text_at(at_menu, 5, 36, 6), "C:\\UP ");
    bool zmodem = false;
    for (int row = 0; row < 25; ++row) zmodem |= row_text(list, row).find("A)   ZModem") != std::string::npos;
    EXPECT_TRUE(zmodem) << screen_dump(list);
    EXPECT_EQ(read_file(s.c_root / "quorel.cfg"), old) << "the old file is kept until a new one is complete";
    EXPECT_EQ(files_of(s.c_root), (std::set<std::string>{"DOWN", "NEW", "UP", "quorel.cfg"})) << "no temporary file left";
}

// The new file is written under a name of its own that no file had: whatever the user keeps
// beside quorel.cfg, under any case, or as a link to a file elsewhere, comes through unchanged.
TEST(FirstRunSetup, TheUsersFilesBesideTheConfigurationAreLeftAlone) {
    SetupScenario s;
    const std::filesystem::path elsewhere = s.root / "elsewhere.txt";
    write_file(elsewhere, "outside");
    // To DOS, names that differ only in case are the same, but here they are separate files, so a
    // free name has to be looked for without regard to case.
    const std::map<std::string, std::string> users{
        {"quorel.tmp", "lower"}, {"QUOREL.TMP", "upper"}, {"QUOREL00.TMP", "first"}, {"quorel01.tmp", "second"}};
    for (const auto& [name, text] : users) write_file(s.c_root / name, text);
    std::filesystem::create_symlink(elsewhere, s.c_root / "QUOREL02.TMP");
    // A link to nothing looks absent to a check that follows links, and creating a file through it
    // would make "missing" outside the drive. The check after the run shows that this did not
    // happen.
    std::filesystem::create_symlink(s.root / "missing", s.c_root / "QUOREL03.TMP");
    s.keys().type("C:\\UP\nC:\\DOWN\n9q").press(keys::escape);
    EXPECT_EQ(s.run(), 0);
    EXPECT_EQ(s.written(), config_bytes("i", "C:\\UP", "C:\\DOWN"));
    for (const auto& [name, text] : users) EXPECT_EQ(read_file(s.c_root / name), text) << name;
    EXPECT_EQ(read_file(elsewhere), "outside");
    EXPECT_FALSE(std::filesystem::exists(s.root / "missing"));
    EXPECT_EQ(files_of(s.c_root), (std::set<std::string>{"DOWN", "QUOREL.TMP", "QUOREL00.TMP", "QUOREL02.TMP",
                                                         "QUOREL03.TMP", "UP", "quorel.cfg", "quorel.tmp",
                                                         "quorel01.tmp"}));
}

} // namespace
} // namespace quorel
