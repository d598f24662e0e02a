// SPDX-License-Identifier: MIT
#include "contract/reserved_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorel {
namespace {

// Checks which file names are kept back and how a name sent from the far end is made fit for the
// receiving directory. Matching ignores case but is otherwise exact, so a suffix takes a name out
// of the reserved set. The renaming relies on that: a reserved name gets .1 added and is then free
// to use.
TEST(ReceivedName, ReservedAreTheDriversUnderEveryTriedNameAndTheConfigFiles) {
    for (const char* name : {"DSZ", "dsz", "DSZ.COM", "dsz.exe", "Dsz.Com", "PCKERMIT", "pckermit.com",
                             "CMODEM.EXE", "superk", "SUPERK.EXE", "lynx", "mlink16.com", "MPT",
                             "quorel.cfg", "QUOREL.CFG", "Quorel.Tmp", "QUOREL00.TMP", "quorel99.tmp"})
        EXPECT_TRUE(is_reserved_name(name)) << name;
    for (const char* name : {"DSZ.ZIP", "DSZ.COM.1", "xdsz", "dsz.com ", "CMODEM", "CMODEM.COM",
                             "quorel.cfg.1", "quorel", "readme.txt", "QUOREL0.TMP", "QUORELAB.TMP",
                             "QUOREL123.TMP", "QUOREL00.CFG"})
        EXPECT_FALSE(is_reserved_name(name)) << name;
}

TEST(ReceivedName, SenderNamesBecomePlainNamesOfTheDirectory) {
    // Leading dots each become an underscore and inner ones stay, so .quorel.cfg ends as
    // _quorel.cfg and needs no number, while quorel.cfg gets one.
    const struct {
        std::string sent, safe;
    } cases[] = {
        {"report.txt", "report.txt"},
        {"a b;c$x 'q\".bin", "a b;c$x 'q\".bin"},
        {".bashrc", "_bashrc"},
        {"..", "__"},
        {"...x.y", "___x.y"},
        {"t\x1b]0;TITLE\a.txt", "t_]0;TITLE_.txt"},
        {"a\nE 1 2 bps\r\t\x7f", "a_E 1 2 bps___"},
        {"x\\C:\\OTHER.EXE", "x_C:_OTHER.EXE"},
        {"", "received"},
        {"DSZ.COM", "DSZ.COM.1"},
        {"dsz", "dsz.1"},
        {"quorel.cfg", "quorel.cfg.1"},
        {".quorel.cfg", "_quorel.cfg"},
        {"caf\xc3\xa9.txt", "caf\xc3\xa9.txt"},
        // C1 controls as UTF-8 characters or as lone bytes, and malformed UTF-8.
        {"t\xc2\x9d" "0;T\xc2\x9b" "2J", "t_0;T_2J"},
        {"x\x9b" "1m\xe9", "x_1m_"},
        {"a\xc2\x01\x9d", "a___"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(safe_received_name(c.sent), c.safe) << c.sent;
}

TEST(ReceivedName, TheUsersOwnLogIsReservedToo) {
    const std::vector<std::string> log{"DSZLOG.TXT"};
    // The comparison with the extra names ignores case too, but the result keeps the spelling the
    // sender used.
    EXPECT_EQ(safe_received_name("dszlog.txt", log), "dszlog.txt.1");
    EXPECT_EQ(safe_received_name("DSZLOG.TXT", log), "DSZLOG.TXT.1");
    EXPECT_EQ(safe_received_name("DSZLOG.TXT"), "DSZLOG.TXT");
    // Already outside the reserved set, so no second number is added.
    EXPECT_EQ(safe_received_name("DSZLOG.TXT.1", log), "DSZLOG.TXT.1");
}

TEST(ReceivedName, OtherNamesAreNumberedAndNeverReserved) {
    EXPECT_EQ(numbered_name("GOT.BIN", 1), "GOT.BIN.1");
    EXPECT_EQ(numbered_name("GOT.BIN", 12), "GOT.BIN.12");
    EXPECT_FALSE(is_reserved_name(numbered_name("DSZ", 1)));
}

} // namespace
} // namespace quorel
