// SPDX-License-Identifier: MIT
// Progress records: the line each record becomes and comes back from, the stream reader and the
// writer that never blocks a driver.
#include "contract/progress_record.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace quorel {
namespace {

// Exercises progress records from encoding to the far side of a pipe. The record built here fills
// each field of the line, with figures that all differ, so two fields swapped on the way would
// show. The decoder takes a line without its newline, while the line reader accepts text in pieces
// and finds the line ends itself. The writer is told the time by its caller, so its rate is tested
// without a real clock.
ProgressRecord receiving_record() {
    ProgressRecord record;
    record.phase = TransferPhase::receiving;
    record.file = "two words\n\x1b]0;x\a%.txt";
    record.file_number = 2;
    record.file_count = 3;
    record.file_size = 1000;
    record.position = 500;
    record.batch_bytes = 1500;
    record.batch_size = 3000;
    record.errors = 1;
    record.retries = 4;
    record.silent_seconds = 12;
    return record;
}

TEST(ProgressRecord, IsOneLineThatComesBackWhole) {
    const ProgressRecord record = receiving_record();
    const std::string line = encode_progress(record);
    EXPECT_EQ(line, "Q phase=receiving k=2 n=3 file=two%20words%0A%1B]0;x%07%25.txt size=1000 at=500 batch=1500 "
                    "batch_size=3000 errors=1 retries=4 silent=12\n");
    const auto back = decode_progress(std::string_view(line).substr(0, line.size() - 1));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, record);
}

TEST(ProgressRecord, UnknownFiguresStayUnknown) {
    ProgressRecord record;
    record.phase = TransferPhase::waiting;
    const std::string line = encode_progress(record);
    // File, size and batch_size are left out when they hold nothing, so a reader can tell an
    // unknown size from a size of 0.
    EXPECT_EQ(line, "Q phase=waiting k=0 n=0 at=0 batch=0 errors=0 retries=0 silent=0\n");
    const auto back = decode_progress(line.substr(0, line.size() - 1));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->file_size);
    EXPECT_FALSE(back->batch_size);
}

TEST(ProgressRecord, ALongNameIsCutSoTheLineStaysBounded) {
    ProgressRecord record = receiving_record();
    record.file = std::string(5000, '\x1b');
    const std::string line = encode_progress(record);
    EXPECT_LT(line.size(), most_progress_line_bytes);
    const auto back = decode_progress(line.substr(0, line.size() - 1));
    ASSERT_TRUE(back);
    // The limit counts encoded bytes, 300 of them: an escape character takes three, which leaves
    // 100 of the 5000.
    EXPECT_EQ(back->file, std::string(100, '\x1b')); // %1B a character
    std::string c1;
    for (int i = 0; i < 2000; ++i) c1 += "\xc2\x9b";
    record.file = c1;
    const std::string c1_line = encode_progress(record);
    EXPECT_LE(c1_line.size(), most_progress_line_bytes);
    const auto c1_back = decode_progress(c1_line.substr(0, c1_line.size() - 1));
    ASSERT_TRUE(c1_back);
    EXPECT_EQ(c1_back->file, c1.substr(0, 100)); // %C2%9B a character: 50 of them
    record.file = std::string(400, 'a') + "\xe2\x82\xac";
    const auto plain = decode_progress(encode_progress(record).substr(0, encode_progress(record).size() - 1));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->file, std::string(300, 'a'));
}

TEST(ProgressRecord, WhatIsNotARecordIsRefused) {
    for (const char* line : {"", "Q", "phase=sending at=1", "Q phase=flying", "Q at=12x", "Q at=-1", "Q what=1",
                             "Q at", "R phase=sending", "Q size=99999999999999999999999"})
        EXPECT_FALSE(decode_progress(line)) << line;
    EXPECT_FALSE(decode_progress("Q at=1 " + std::string(most_progress_line_bytes, 'x')));
    EXPECT_TRUE(decode_progress("Q  at=1  "));
}

TEST(ProgressLineReader, KeepsTheNewestWholeRecordAcrossPieces) {
    ProgressLineReader reader;
    ProgressRecord first, second;
    first.position = 10;
    second.position = 20;
    const std::string both = encode_progress(first) + encode_progress(second);
    EXPECT_FALSE(reader.feed(both.substr(0, 5)));
    // This piece stops five bytes short of the end: it completes the first line and leaves the
    // second one waiting in the reader.
    const auto got = reader.feed(both.substr(5, both.size() - 10));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->position, 10u);
    const auto rest = reader.feed(both.substr(both.size() - 5));
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->position, 20u);
}

TEST(ProgressLineReader, SkipsAnOverlongLineWithoutHoldingIt) {
    ProgressLineReader reader;
    ProgressRecord record;
    record.position = 7;
    // A flood without a newline, then the rest of that line, then a good record.
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(reader.feed("Q at=1" + std::string(1000, ' ')));
    // The newline here ends the flood's line, so the words before it are dropped with the flood
    // and reading starts afresh at the record.
    const auto got = reader.feed("tail of it\n" + encode_progress(record));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->position, 7u);
}

// Gives each test a pipe of its own, read end in ends_[0] and write end in ends_[1], and closes
// both afterwards.
class PipeEnds : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::pipe(ends_), 0); }
    void TearDown() override {
        ::close(ends_[0]);
        ::close(ends_[1]);
    }
    // Takes out all that the pipe holds. The write end is still open, so a blocking read on the
    // emptied pipe would wait for ever; with O_NONBLOCK it returns -1 and the loop ends.
    std::string drain() {
        std::string text;
        char buffer[4096];
        ::fcntl(ends_[0], F_SETFL, O_NONBLOCK);
        ssize_t got;
        while ((got = ::read(ends_[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
        return text;
    }
    int ends_[2];
};

TEST_F(PipeEnds, TheWriterKeepsToItsRateUnlessTheStepChanges) {
    ProgressWriter writer(ends_[1], 100);
    ProgressRecord record;
    record.phase = TransferPhase::receiving;
    record.file_number = 1;
    EXPECT_TRUE(writer.report(record, 1000));
    record.position = 100;
    EXPECT_FALSE(writer.report(record, 1050)); // within 100 ms
    // Exactly 100 ms after the write at 1000 is enough; the refused report at 1050 did not restart
    // the interval.
    EXPECT_TRUE(writer.report(record, 1100));
    EXPECT_FALSE(writer.report(record, 1300)); // nothing new
    record.file_number = 2;
    EXPECT_TRUE(writer.report(record, 1301)); // the next file, at once
    record.phase = TransferPhase::done;
    // One millisecond after the last write, yet written, since a new phase does not wait for the
    // interval.
    EXPECT_TRUE(writer.report(record, 1302));
    EXPECT_EQ(drain(), "Q phase=receiving k=1 n=0 at=0 batch=0 errors=0 retries=0 silent=0\n"
                       "Q phase=receiving k=1 n=0 at=100 batch=0 errors=0 retries=0 silent=0\n"
                       "Q phase=receiving k=2 n=0 at=100 batch=0 errors=0 retries=0 silent=0\n"
                       "Q phase=done k=2 n=0 at=100 batch=0 errors=0 retries=0 silent=0\n");
}

TEST_F(PipeEnds, AFullPipeDropsRecordsAndNeverBlocks) {
    // An interval of 0 and a position that changes each time leave a full pipe as the only reason
    // for a refusal.
    ProgressWriter writer(ends_[1], 0);
    ProgressRecord record;
    int written = 0;
    // Nobody reads: the pipe fills, and each further record is dropped whole.
    for (std::uint64_t i = 0; i < 20000; ++i) {
        record.position = i;
        written += writer.report(record, i) ? 1 : 0;
    }
    EXPECT_GT(written, 0);
    // Each line is over 60 bytes, so 20000 of them would need more than 1.2 million, far beyond a
    // Linux pipe's default 64 KiB.
    EXPECT_LT(written, 20000);
    const std::string text = drain();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    ProgressLineReader reader;
    const auto last = reader.feed(text);
    ASSERT_TRUE(last);
    // Positions count from 0, so if 900 records went in, the newest is 899; this holds only while
    // no report succeeds after the first one dropped.
    EXPECT_EQ(last->position, static_cast<std::uint64_t>(written - 1));
}

TEST(ProgressWriter, NamesOnlyAnOpenDescriptor) {
    EXPECT_EQ(ProgressWriter::descriptor_of(nullptr), -1);
    EXPECT_EQ(ProgressWriter::descriptor_of(""), -1);
    EXPECT_EQ(ProgressWriter::descriptor_of("x1"), -1);
    EXPECT_EQ(ProgressWriter::descriptor_of("-3"), -1);
    // Well formed, but the result depends on descriptor 999 not being open in the test process, as
    // the next one depends on standard error being open.
    EXPECT_EQ(ProgressWriter::descriptor_of("999"), -1);
    EXPECT_EQ(ProgressWriter::descriptor_of("2"), 2);
    ProgressWriter none(-1);
    EXPECT_FALSE(none.report(ProgressRecord{}, 0));
}

} // namespace
} // namespace quorel
