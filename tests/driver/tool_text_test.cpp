// SPDX-License-Identifier: MIT
// The tools' text on its way to the terminal or the messages file: no control character of
// the far end's survives, however the reads split it, while the line layout stays.
#include "drivers/lib/driver_report.h"
#include "drivers/lib/tool_text.h"
#include "support/scenario.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace quorel::test {
namespace {

// Checks the filtering of tool text at two levels: `streamed` drives the character filter alone,
// cutting the text into pieces as reads would, and the later tests drive ToolText with a messages
// file. Both may hold back an unfinished character or line, so `finish` has to come before the
// result is judged.
std::string streamed(TextEncoding encoding, const std::string& text, std::size_t piece) {
    CharacterStream stream(encoding);
    std::string out;
    for (std::size_t at = 0; at < text.size(); at += piece) out += stream.feed(std::string_view(text).substr(at, piece));
    return out + stream.finish();
}

TEST(ToolText, NoControlOfTheFarEndSurvivesAnySplit) {
    const struct {
        const char* what;
        TextEncoding encoding;
        // Only the control characters go; the printable rest of a sequence, such as "]0;TITLE",
        // stays. Some literals are split in two so that a hex escape does not swallow the digit
        // after it.
        std::string text, shown;
    } cases[] = {
        {"C0 and DEL", TextEncoding::utf8, "Receiving: t\x1b]0;TITLE\x07.txt\x7f\n", "Receiving: t]0;TITLE.txt\n"},
        {"a UTF-8 C1 split between reads", TextEncoding::utf8, "a\xc2\x9d" "0;x\xc2\x9b" "2J\n", "a0;x2J\n"},
        {"a control between the bytes of a C1", TextEncoding::utf8, "a\xc2\x1b\x9d" "b\n", "ab\n"},
        {"accents stay", TextEncoding::utf8, "caf\xc3\xa9 \xe2\x82\xac\n", "caf\xc3\xa9 \xe2\x82\xac\n"},
        {"single-byte C1", TextEncoding::single_byte, "a\x9d" "0;x\x9b" "2J\x1b\n", "a0;x2J\n"},
        {"progress lines keep their returns", TextEncoding::utf8, "\rBytes received: 10/20\r\n", "\rBytes received: 10/20\r\n"},
    };
    // Pieces of one byte cut every multi-byte character apart, and pieces of 64 hold each text
    // whole; the result may not differ.
    for (const auto& k : cases)
        for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{64}})
            EXPECT_EQ(streamed(k.encoding, k.text, piece), k.shown) << k.what << ", pieces of " << piece;
}

// A return starts the line over, so the count 1024 gives way to 30000, yet the blanks drawn over
// "rz waiting to receive." do not erase it. "[2J" is left without its escape on an unfinished
// line, and the driver's message continues that line. The line break inside the message becomes
// "_", so it cannot pass for two messages.
TEST(ToolText, TheMessagesFileKeepsEachLineAsItLastStood) {
    TempDir dir;
    const auto file = dir / "messages";
    write_file(file, "");
    ToolText text(file.string(), TextEncoding::utf8);
    text.tool_said("rz waiting to receive.\r   \rReceiving: a.bin\n\rBytes received:    1024/  30000");
    text.tool_said("\rBytes received:   30000/  30000   BPS:9600  \r\n\x1b[2J");
    text.driver_said("DSZ: a\nb was received as a_b");
    text.finish();
    EXPECT_EQ(read_file(file), "rz waiting to receive.\nReceiving: a.bin\nBytes received:   30000/  30000   BPS:9600\n"
                               "[2JDSZ: a_b was received as a_b\n");
}

// The messages file and the note are the run's own files: one that was made a link writes
// nothing through it.
TEST(ToolText, TheMessagesFileAndTheNoteNeverWriteThroughALink) {
    for (const char* linked : {"messages", "note"}) {
        SCOPED_TRACE(linked);
        TempDir dir;
        write_file(dir / "victim", "kept");
        write_file(dir / "messages", "");
        // Nothing has made the note yet; `remove` accepts a missing file, so one line serves both
        // names.
        std::filesystem::remove(dir / linked);
        std::filesystem::create_symlink(dir / "victim", dir / linked);
        ToolText text((dir / "messages").string(), TextEncoding::utf8);
        DriverReport report("DSZ", "", (dir / "note").string(), text);
        text.tool_said("Receiving: a.bin\n");
        report.fail("the transfer failed");
        text.finish();
        EXPECT_EQ(read_file(dir / "victim"), "kept");
    }
}

} // namespace
} // namespace quorel::test
