// SPDX-License-Identifier: MIT
// Checking and normalising a typed path over the drives.
#include "paths_fixture.h"
#include "session/paths.h"

#include <gtest/gtest.h>

namespace quorel::test {
namespace {

// These tests drive validate_path over a table of typed paths, then over a second drive across
// several calls. Each table case gets a fresh fixture and checks the result code, the text left in
// the string and that C: is still current in \WORK. The last test keeps one fixture, because it
// checks what one call leaves behind for the next. Drives are numbered from 0 for A:, so C: is 2
// and E: is 4.
constexpr int drive_c = 2, drive_e = 4;

struct ValidateCase {
    const char* typed;
    int result;
    const char* afterwards; // the text the caller keeps
};

// A missing drive gives two results: "q:" alone is path_bad_drive, while "Q:\DATA" and "Q:DATA"
// are path_bad_directory. The text is completed even when the check fails, as "E:NOPE" becomes
// "E:\NOPE", but path_not_absolute leaves it as typed. The typed case is kept throughout.
const ValidateCase validate_cases[] = {
    {"", path_valid, "C:"},
    {"\\", path_valid, "C:\\"},
    {"\\DOWNLOAD", path_valid, "C:\\DOWNLOAD"},
    {"\\download", path_valid, "C:\\download"},
    {"\\NOWHERE", path_bad_directory, "C:\\NOWHERE"},
    {"C:\\DOWNLOAD", path_valid, "C:\\DOWNLOAD"},
    {"C:\\WORK\\FILES", path_valid, "C:\\WORK\\FILES"},
    {"E:FILES", path_valid, "E:\\FILES"},
    {"e:files\\sub", path_valid, "e:\\files\\sub"},
    {"E:NOPE", path_bad_directory, "E:\\NOPE"},
    {"E:\\FILES\\SUB", path_valid, "E:\\FILES\\SUB"},
    {"FILES", path_not_absolute, "FILES"},
    {"..", path_not_absolute, ".."},
    {"X", path_not_absolute, "X"},
    {"C:", path_valid, "C:"},
    {"c:", path_valid, "c:"},
    {"E:", path_valid, "E:"},
    {"A:", path_bad_drive, "A:"},
    {"q:", path_bad_drive, "q:"},
    {"1:", path_bad_drive, "1:"},
    {"Q:\\DATA", path_bad_directory, "Q:\\DATA"},
    {"Q:DATA", path_bad_directory, "Q:\\DATA"},
};

// Failures name the case, not its bytes.
void PrintTo(const ValidateCase& c, std::ostream* os) { *os << "\"" << c.typed << "\""; }

class ValidatePath : public testing::TestWithParam<ValidateCase> {};

TEST_P(ValidatePath, ResultTextAndCurrentDirectoryKept) {
    const ValidateCase& c = GetParam();
    PathsFixture f;
    Dos& dos = f.dos();
    // A copy, since validate_path rewrites the string it is given.
    std::string path = c.typed;

    EXPECT_EQ(validate_path(dos, path), c.result);
    EXPECT_EQ(path, c.afterwards);
    EXPECT_EQ(dos.current_drive(), drive_c);
    EXPECT_EQ(dos.current_directory(drive_c), "\\WORK");
    EXPECT_EQ(dos.getcwd(), "C:\\WORK");
}

INSTANTIATE_TEST_SUITE_P(Paths, ValidatePath, testing::ValuesIn(validate_cases),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, and must
                             // be unique. The index in front sees to the second: "\DOWNLOAD" at
                             // index 2 becomes "2__bs_DOWNLOAD".
                             std::string name;
                             for (const char* p = info.param.typed; *p; ++p) {
                                 if (*p == '\\') name += "_bs_";
                                 else if (*p == ':') name += "_colon_";
                                 else if (*p == '.') name += "_dot_";
                                 else name += *p;
                             }
                             return std::to_string(info.index) + "_" + (name.empty() ? "empty" : name);
                         });

TEST(ValidatePathOtherDrive, ValidatedDirectoryStaysThatDrivesCurrentOne) {
    PathsFixture f;
    Dos& dos = f.dos();
    // E: has to start at its root, or the \FILES found below would prove nothing about the call.
    ASSERT_EQ(dos.current_directory(drive_e), "\\");

    std::string path = "E:FILES";
    ASSERT_EQ(validate_path(dos, path), path_valid);
    EXPECT_EQ(dos.current_directory(drive_e), "\\FILES");

    path = "E:"; // checking the drive alone selects it and comes back, moving nothing
    ASSERT_EQ(validate_path(dos, path), path_valid);
    EXPECT_EQ(dos.current_directory(drive_e), "\\FILES");

    path = "E:\\NOPE"; // a failed check leaves the drive's directory
    ASSERT_EQ(validate_path(dos, path), path_bad_directory);
    EXPECT_EQ(dos.current_directory(drive_e), "\\FILES");

    EXPECT_EQ(dos.current_drive(), drive_c);
    EXPECT_EQ(dos.current_directory(drive_c), "\\WORK");
}

} // namespace
} // namespace quorel::test
