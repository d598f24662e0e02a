// SPDX-License-Identifier: MIT
// The dialog that changes the upload or download path for the run.
#include "paths_fixture.h"
#include "session/paths.h"

#include <gtest/gtest.h>

namespace quorel::test {
namespace {

// Drives change_path with scripted keys through refused entries to one that is accepted. The whole
// script is queued before the call: for each attempt a callback that looks at the dialog, then the
// keys that replace the path, and after an entry to be refused a callback that looks at the
// message box. The callbacks run while change_path reads its keys and only record what they see,
// in prompt_shown and in one Refusal per message; the checks come after the call.
struct Refusal {
    std::string message;         // where it stood on the screen
    bool found = false;
    bool message_in_yellow_on_red = false;
    WindowColors dialog_colors;  // while it was shown
    bool old_path_shown_again = false;
};

// A case needs at least one entry, and exactly one refusal fewer than entries, since the last
// entry is the one accepted. Both stored paths are given, so that a change to one also shows the
// other left alone.
struct ChangeCase {
    const char* label;
    int direction;
    std::vector<std::string> entries; // typed into an emptied field, one per attempt
    std::vector<std::string> refusals; // the message after each refused attempt
    const char* stored_upload;
    const char* stored_download;
};

// A missing drive by itself is refused as a drive (A: or X:\), a directory on one as a path
// (Q:\DATA). FILES is refused although the current directory C:\WORK contains it, while E:FILES is
// taken and stored as E:\FILES.
const std::vector<ChangeCase> change_cases = {
    {"empty_is_the_current_drive", menu_upload, {""}, {}, "C:", "C:\\DOWNLOAD"},
    {"lone_backslash_is_the_current_drive", menu_upload, {"\\"}, {}, "C:", "C:\\DOWNLOAD"},
    {"rooted_path_gets_the_drive", menu_download, {"\\DOWNLOAD"}, {}, "C:\\WORK", "C:\\DOWNLOAD"},
    {"drive_and_name_get_a_backslash", menu_download, {"E:FILES"}, {}, "C:\\WORK", "E:\\FILES"},
    {"trailing_backslash_is_taken_off", menu_upload, {"E:\\FILES\\SUB\\"}, {}, "E:\\FILES\\SUB", "C:\\DOWNLOAD"},
    {"relative_name_refused", menu_upload, {"FILES", "..", "C:\\WORK\\FILES"},
     {"   Invalid path", "   Invalid path"}, "C:\\WORK\\FILES", "C:\\DOWNLOAD"},
    {"missing_drive_refused", menu_download, {"A:", "E:"}, {"   Invalid drive"}, "C:\\WORK", "E:"},
    {"missing_drive_root_is_the_drive_alone", menu_upload, {"X:\\", ""}, {"   Invalid drive"}, "C:", "C:\\DOWNLOAD"},
    {"directory_on_missing_drive_is_a_bad_path", menu_upload, {"Q:\\DATA", "\\DOWNLOAD"}, {"   Invalid path"},
     "C:\\DOWNLOAD", "C:\\DOWNLOAD"},
    {"missing_directory_refused", menu_download, {"\\NOWHERE", "E:FILES\\SUB"}, {"   Invalid path"}, "C:\\WORK",
     "E:\\FILES\\SUB"},
};

// Failures name the case, not its bytes.
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.label; }

class ChangePath : public testing::TestWithParam<ChangeCase> {};

TEST_P(ChangePath, RepeatsUntilAValidPathIsStored) {
    const ChangeCase& c = GetParam();
    PathsFixture f;
    Session& session = f.start();
    f.direction = direction_of(c.direction);
    const std::string old_path = c.direction == menu_upload ? session.settings.upload_path : session.settings.download_path;
    const std::string prompt = c.direction == menu_upload ? "Upload path:" : "Download path:";
    const Video& video = f.scenario.machine.video;
    ScriptKeyboard& keys = f.scenario.keys();

    std::vector<Refusal> refusals(c.entries.size() - 1);
    std::vector<bool> prompt_shown;
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
        // The index is captured by value because the callback runs after this loop has ended; what
        // is captured by reference lives until the test returns.
        keys.then([&, i] {
            prompt_shown.push_back(find_on_screen(video, prompt).has_value());
            if (i > 0) refusals[i - 1].old_path_shown_again = find_on_screen(video, old_path).has_value();
        });
        // The field holds the old path at each attempt, not the refused text, so it takes as many
        // Backspaces as that path has characters to empty it: 7 for C:\WORK.
        keys.press(keys::backspace, static_cast<int>(old_path.size())).type(c.entries[i]).press(keys::enter);
        if (i + 1 == c.entries.size()) break;
        keys.then([&, i] {
            Refusal& r = refusals[i];
            r.dialog_colors = session.kit.dialog_colors;
            for (const char* message : {"   Invalid path", "   Invalid drive"}) {
                // The words, found where they stand; the leading blanks in the box's colour.
                if (auto at = find_on_screen(video, std::string(message).substr(3))) {
                    r.message = message;
                    // The search finds the first letter of the words, so the blanks begin three
                    // columns to its left. The colour is checked over blanks and words together,
                    // 15 cells for the path message.
                    r.found = text_at(video, at->first, at->second - 3, 3) == "   ";
                    r.message_in_yellow_on_red = attr_run(video, at->first, at->second - 3,
                                                          static_cast<int>(std::string(message).size()), 78);
                }
            }
        });
        keys.press(keys::enter); // closes the message box
    }

    change_path(session, f.direction);

    EXPECT_EQ(session.settings.upload_path, c.stored_upload);
    EXPECT_EQ(session.settings.download_path, c.stored_download);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(prompt_shown, std::vector<bool>(c.entries.size(), true));
    ASSERT_EQ(refusals.size(), c.refusals.size());
    for (std::size_t i = 0; i < refusals.size(); ++i) {
        EXPECT_EQ(refusals[i].message, c.refusals[i]) << "attempt " << i;
        EXPECT_TRUE(refusals[i].found) << "attempt " << i;
        EXPECT_TRUE(refusals[i].message_in_yellow_on_red) << "attempt " << i;
        EXPECT_EQ(refusals[i].dialog_colors.text, 78);
        EXPECT_EQ(refusals[i].dialog_colors.highlight, 112);
        EXPECT_EQ(refusals[i].dialog_colors.bright, 64);
        EXPECT_EQ(refusals[i].dialog_colors.border, 78);
        EXPECT_TRUE(refusals[i].old_path_shown_again) << "attempt " << i;
    }
    // The colours switched for a message box must be the usual ones again when the call returns.
    const WindowColors& after = session.kit.dialog_colors;
    EXPECT_EQ(std::vector<int>({after.text, after.highlight, after.bright, after.border}),
              std::vector<int>({112, 31, 113, 112}));
    // Checking a path, on either drive, must not leave the current directory changed.
    EXPECT_EQ(f.dos().getcwd(), "C:\\WORK");
}

// gtest wants these names unique and made of letters, digits and underscores, which limits the
// labels in the table.
INSTANTIATE_TEST_SUITE_P(Entries, ChangePath, testing::ValuesIn(change_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// No Backspace comes first, so \SUB lands behind the path already in the field and E:\FILES
// becomes E:\FILES\SUB.
TEST(ChangePathField, EditsTheCurrentPathInPlace) {
    PathsFixture f;
    Session& session = f.start();
    f.direction = Direction::download;
    f.scenario.keys().type("\\SUB").press(keys::escape); // Escape takes the text too
    session.settings.download_path = "E:\\FILES";
    change_path(session, f.direction);
    EXPECT_EQ(session.settings.download_path, "E:\\FILES\\SUB");
    EXPECT_EQ(session.settings.upload_path, "C:\\WORK");
}

} // namespace
} // namespace quorel::test
