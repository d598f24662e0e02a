// SPDX-License-Identifier: MIT
// What the driver reads from the tools, over messages and logs recorded from the real lrzsz
// and C-Kermit here (tests/driver/transcripts): a file counts as received only when the
// tool's last count for it equals the size the sender announced and the size on disk, or
// when C-Kermit's transaction log says OK for exactly its path and size.
#include "drivers/lib/kermit_transactions.h"
#include "drivers/lib/lrzsz_transcript.h"
#include "support/scenario.h"

#include <gtest/gtest.h>

#include <string>

namespace quorel::test {
namespace {

std::string transcript(const char* name) {
    return read_file(std::string(QUOREL_SOURCE_DIR) + "/tests/driver/transcripts/" + name);
}

// The recorded text fed in pieces of `piece` bytes, as reads from the pipe bring it.
LrzszTranscript fed(const std::string& text, std::size_t piece) {
    LrzszTranscript out;
    for (std::size_t at = 0; at < text.size(); at += piece) out.feed(std::string_view(text).substr(at, piece));
    return out;
}

TEST(LrzszTranscript, AFileIsWholeOnlyWhenTheCountTheAnnouncedSizeAndTheDiskAgree) {
    const std::string rz = transcript("rz-two-files.txt");
    const std::string rb = transcript("rb-one-file.txt");
    // The same transfer cut off before the tool's last count of a.bin.
    const std::string rz_cut = rz.substr(0, rz.find("\rBytes received:   30000/  30000"));
    const struct {
        const char* what;
        const std::string& text;
        const char* name;
        std::uint64_t on_disk;
        bool whole;
    } cases[] = {
        {"ZModem, the first file", rz, "a.bin", 30000, true},
        {"ZModem, a name with a blank", rz, "b c.txt", 3, true},
        {"ZModem, a file shorter on disk than announced", rz, "a.bin", 29999, false},
        {"ZModem, a file longer on disk than announced", rz, "b c.txt", 4, false},
        {"ZModem, cut before the last count", rz_cut, "a.bin", 28672, false},
        {"ZModem, a name the tool never gave", rz, "c.bin", 3, false},
        {"ZModem, a name that only begins another", rz, "b c", 3, false},
        {"YModem", rb, "a.bin", 30000, true},
        {"YModem, a file shorter on disk", rb, "a.bin", 1024, false},
    };
    for (const auto& k : cases) {
        for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
            LrzszTranscript read = fed(k.text, piece);
            EXPECT_EQ(lrzsz_received_whole(read, k.name, k.on_disk), k.whole) << k.what << ", pieces of " << piece;
        }
    }
}

TEST(LrzszTranscript, ANameCannotForgeTheCountOfItsFile) {
    // The sender's name holds a count line of its own: the tool's real count, after the name,
    // is the one that counts.
    const std::string forged = "Receiving: x\n\rBytes received:     999/    999   BPS:1\n"
                               "\rBytes received:       3/     10   BPS:1  \r\n";
    LrzszTranscript read = fed(forged, 5);
    EXPECT_FALSE(lrzsz_received_whole(read, "x\n\rBytes received:     999/    999   BPS:1", 999));
    EXPECT_FALSE(lrzsz_received_whole(read, "x", 999));
}

TEST(LrzszTranscript, ProgressFollowsTheFilesAndAnsweredCounts) {
    LrzszTranscript sent = fed(transcript("sz-two-files.txt"), 13);
    EXPECT_EQ(sent.progress().file_number, 2u);
    EXPECT_EQ(sent.progress().file, "b c.txt");
    EXPECT_EQ(sent.progress().done_before, 30000u);
    EXPECT_EQ(sent.last_sent_count(), 3u);
    LrzszTranscript got = fed(transcript("rz-two-files.txt"), 64);
    EXPECT_EQ(got.progress().file_number, 2u);
    EXPECT_EQ(got.progress().size, 3u);
}

TEST(LrzszTranscript, ProgressLinesAreSqueezedSoALongTransferKeepsLittle) {
    std::string text = "Receiving: big.bin\n";
    for (int i = 1; i <= 20000; ++i)
        text += "\rBytes received: " + std::to_string(i * 1024) + "/20480000   BPS:9600 ETA 00:01  ";
    text += "\r\n";
    LrzszTranscript read = fed(text, 4096);
    EXPECT_LT(read.kept_text().size(), 200u);
    EXPECT_TRUE(lrzsz_received_whole(read, "big.bin", 20480000));
}

TEST(KermitTransactions, OnlyAnOkLineForThePathAndSizeCounts) {
    const auto log = parse_kermit_transactions(transcript("kermit-transactions-two-files.txt"));
    const std::string failed = "20261226,02:37:29,RECV,/tmp/rec/kgot/a.bin,30000,binary,FAILED,\"Interrupted\"\n";
    const auto failed_log = parse_kermit_transactions(transcript("kermit-transactions-two-files.txt") + failed);
    const struct {
        const char* what;
        const std::unordered_map<std::string, KermitTransaction>& log;
        const char* path;
        std::uint64_t size;
        bool whole;
    } cases[] = {
        {"received whole", log, "/tmp/rec/kgot/a.bin", 30000, true},
        {"a path with a comma, quoted in the log", log, "/tmp/rec/kgot/b,c.txt", 2, true},
        {"another size", log, "/tmp/rec/kgot/a.bin", 29999, false},
        {"another path", log, "/tmp/rec/kgot/a.bi", 30000, false},
        {"a later line that failed", failed_log, "/tmp/rec/kgot/a.bin", 30000, false},
    };
    for (const auto& k : cases) EXPECT_EQ(kermit_received_whole(k.log, k.path, k.size), k.whole) << k.what;
    EXPECT_FALSE(kermit_sent_whole(log, "/tmp/rec/kgot/a.bin"));
}

} // namespace
} // namespace quorel::test
