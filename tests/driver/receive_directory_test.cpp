// SPDX-License-Identifier: MIT
// Keeping a received file: moved in under a safe name, never over an existing file unless
// the command asked to replace one (-y), never over the user's DSZLOG, and with the user's
// mode for a new file whatever bits the sender gave it.
#include "contract/transfer_log_line.h"
#include "drivers/lib/driver_report.h"
#include "drivers/lib/receive_directory.h"
#include "support/scenario.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace quorel::test {
namespace {

// Puts files into a private incoming directory and checks what `keep` makes of them in `dl`: the
// name it returns, the text under that name and the mode. `incoming` makes the private directory,
// `arrives` plays the tool that fills it, and `keep` then moves the file out, so the three run in
// that order. The umask is shared by the whole process, so it is fixed for the life of a test and
// put back afterwards. The last test leaves `keep` aside and sends names through the transfer log
// and back.
struct ReceiveDirectoryTest : ::testing::Test {
    TempDir root;
    fs::path dl = root / "dl";
    // Set before the constructor's body creates `dl`, so the expected modes do not hang on the
    // umask the tests were started with.
    mode_t old_mask = ::umask(027);
    ReceiveDirectoryTest() { fs::create_directory(dl); }
    ~ReceiveDirectoryTest() override { ::umask(old_mask); }

    ReceiveDirectory incoming() {
        std::string error;
        auto made = ReceiveDirectory::make(dl.string(), error);
        EXPECT_TRUE(made) << error;
        return std::move(*made);
    }
    // A file as the tool leaves it in the private directory, with the sender's mode.
    void arrives(ReceiveDirectory& in, const std::string& name, const std::string& text, mode_t mode = 0644) {
        // The mode is set after the text is written: chmod takes the bits as given, while creating
        // the file would pass them through the umask.
        write_file(fs::path(in.path()) / name, text);
        ::chmod((fs::path(in.path()) / name).c_str(), mode);
    }
};

TEST_F(ReceiveDirectoryTest, AnExistingFileStaysUnlessReplacingWasAskedFor) {
    const struct {
        const char* what;
        bool replace;
        // Null when the old text is expected to be gone, replaced under its own name.
        const char* old_kept_as;
        const char* new_kept_as;
    } cases[] = {
        {"rz and rb without -y", false, "GOT.BIN", "GOT.BIN.1"},
        {"rb -y", true, nullptr, "GOT.BIN"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case starts from an empty `dl`; a GOT.BIN.1 left by the first would blur what the
        // second shows.
        fs::remove_all(dl);
        fs::create_directory(dl);
        write_file(dl / "GOT.BIN", "the old file");
        ReceiveDirectory in = incoming();
        arrives(in, "GOT.BIN", "the new file");
        std::string error;
        const auto kept = in.keep("GOT.BIN", k.replace, {}, error);
        ASSERT_TRUE(kept) << error;
        EXPECT_EQ(*kept, k.new_kept_as);
        EXPECT_EQ(read_file(dl / k.new_kept_as), "the new file");
        if (k.old_kept_as) {
            EXPECT_EQ(read_file(dl / k.old_kept_as), "the old file");
        }
    }
}

// Both calls ask to replace, and both files must still step aside to a `.1` name. The protected
// name is DSZLOG.TXT while the file arrives as dszlog.txt: two different names to a case-sensitive
// host, so the match has to ignore case.
TEST_F(ReceiveDirectoryTest, ReplacingNeverTakesALinkOrTheUsersLog) {
    write_file(root / "victim", "the victim");
    fs::create_symlink(root / "victim", dl / "report.txt");
    write_file(dl / "DSZLOG.TXT", "Z 1 2 bps 3 cps 0 errors 0 1024 C:\\OLD.TXT\n");
    ReceiveDirectory in = incoming();
    arrives(in, "report.txt", "sent");
    arrives(in, "dszlog.txt", "Z 31337 9600 bps 9999 cps 0 errors 0 1024 PAYROLL1.XLS\n");
    std::string error;
    EXPECT_EQ(in.keep("report.txt", true, {}, error).value_or(error), "report.txt.1");
    EXPECT_EQ(in.keep("dszlog.txt", true, {"DSZLOG.TXT"}, error).value_or(error), "dszlog.txt.1");
    EXPECT_EQ(read_file(root / "victim"), "the victim");
    EXPECT_EQ(read_file(dl / "DSZLOG.TXT"), "Z 1 2 bps 3 cps 0 errors 0 1024 C:\\OLD.TXT\n");
}

TEST_F(ReceiveDirectoryTest, ANewFileHasTheUsersModeNeverTheSenders) {
    // All permissions, set-user-ID and set-group-ID bits, no permission at all, and write without
    // read. Each must end as 0640, which is 0666 less the umask 027.
    for (mode_t sent : {mode_t{0777}, mode_t{06755}, mode_t{0000}, mode_t{0200}}) {
        ReceiveDirectory in = incoming();
        const std::string name = "f" + std::to_string(sent);
        arrives(in, name, "x", sent);
        std::string error;
        ASSERT_TRUE(in.keep(name, false, {}, error)) << error;
        struct stat st;
        ASSERT_EQ(::stat((dl / name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u) << "sent as " << std::oct << sent;
    }
}

TEST_F(ReceiveDirectoryTest, TheLogLineKeepsEveryByteOfTheNameOnOneLine) {
    const fs::path log = root / "dsz.log";
    ToolText text("", TextEncoding::utf8, -1);
    DriverReport report("DSZ", log.string(), "", text);
    // The third name holds a whole log line of its own: written raw, it would parse as an extra
    // entry. "%41.txt" must be logged as "%2541.txt", or reading it back would give "A.txt".
    const std::string names[] = {"100%.txt", "%41.txt", "a\nZ 999 9600 bps 1 cps 0 errors 0 1024 C:\\X", " lead", "tail 12"};
    for (const std::string& name : names) report.log('Z', 5, 9600, 1000, false, "C:\\DL\\" + name);
    const std::string written = read_file(log);
    EXPECT_NE(written.find("C:\\DL\\100%25.txt\n"), std::string::npos) << written;
    EXPECT_NE(written.find("C:\\DL\\%2541.txt\n"), std::string::npos) << written;
    const auto entries = parse_transfer_log(written);
    ASSERT_EQ(entries.size(), std::size(names));
    for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].file, "C:\\DL\\" + names[i]);
}

} // namespace
} // namespace quorel::test
