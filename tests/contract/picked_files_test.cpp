// SPDX-License-Identifier: MIT
// The list of files picked together: the drive it is on, its argument, its one writer and
// its one reader.
#include "contract/picked_files.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quorel {
namespace {

// Checks how the list of picked files is named, written and read. A free drive gives the argument
// that points to the list. The entries become two parallel texts, DOS paths in one and identities
// with host paths in the other, and the reader pairs them again line by line. When the two do not
// fit, the reader returns nothing and puts its reason in the caller's error string.
TEST(PickedFiles, TheListDriveIsTheLastFreeLetterFromZDown) {
    EXPECT_EQ(list_drive([](int d) { return d == 2; }), 25);
    // The predicate answers true for a drive in use, counted from A as 0: with 24 and 25 taken,
    // the search comes down to 23, which is X.
    EXPECT_EQ(list_drive([](int d) { return d >= 24 || d == 2; }), 23);
    EXPECT_EQ(list_drive([](int) { return true; }), std::nullopt);
    EXPECT_EQ(picked_list_argument(25), "@Z:\\PICKED.LST");
    EXPECT_EQ(picked_list_argument(23), "@X:\\PICKED.LST");
    EXPECT_TRUE(is_list_argument("@Z:\\PICKED.LST"));
    EXPECT_FALSE(is_list_argument("\\WORK\\A.TXT"));
    EXPECT_FALSE(is_list_argument(""));
}

TEST(PickedFiles, WhatIsWrittenIsReadBackWhateverTheHostNamesHold) {
    const std::vector<PickedEntry> entries = {
        {"\\WORK\\A.TXT", "/srv/c/work/a.txt", "2049:131"},
        {"\\WORK\\LINE~1.TXT", "/srv/c/work/line\nbreak 100%.txt", "2049:7"},
        {"\\WORK\\GONE.TXT", "/srv/c/work/gone.txt", ""},
    };
    const std::string list = format_picked_list(entries);
    const std::string ids = format_picked_identities(entries);
    EXPECT_EQ(list, "\\WORK\\A.TXT\n\\WORK\\LINE~1.TXT\n\\WORK\\GONE.TXT\n");
    // Percent escapes keep a line break in a host name from splitting the line, and the empty
    // identity is written as a dash so that its path stays the second field.
    EXPECT_EQ(ids, "2049:131 /srv/c/work/a.txt\n2049:7 /srv/c/work/line%0Abreak%20100%25.txt\n- /srv/c/work/gone.txt\n");
    std::string error;
    const auto read = read_picked_files(list, ids, error);
    ASSERT_TRUE(read) << error;
    ASSERT_EQ(read->size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ((*read)[i].dos_path, entries[i].dos_path);
        EXPECT_EQ((*read)[i].host_path, entries[i].host_path);
        EXPECT_EQ((*read)[i].id, entries[i].id);
    }
}

TEST(PickedFiles, AListThatDoesNotFitItsIdentitiesIsRefused) {
    const struct {
        const char* what;
        std::string list, ids, error;
    } cases[] = {
        {"no files", "", "", "the list of files is empty"},
        {"one identity short", "\\A\n\\B\n", "1:2 /a\n", "the list of files and their identities do not match"},
        {"one identity too many", "\\A\n", "1:2 /a\n1:3 /b\n", "the list of files and their identities do not match"},
        {"an empty entry", "\\A\n\n\\B\n", "1:2 /a\n1:3 /x\n1:4 /b\n", "line 2 of the list of files is not well formed"},
        {"no host path", "\\A\n", "1:2\n", "line 1 of the list of files is not well formed"},
        {"an identity that is no number", "\\A\n", "1:x /a\n", "line 1 of the list of files is not well formed"},
        {"an identity without its device", "\\A\n", ":2 /a\n", "line 1 of the list of files is not well formed"},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that a message left by one case cannot satisfy the next.
        std::string error;
        EXPECT_EQ(read_picked_files(c.list, c.ids, error), std::nullopt) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

TEST(PickedFiles, AListOfMoreThanTheMostFilesIsRefused) {
    std::string list, ids;
    // The bound is inclusive, which makes 100001 entries, one past the limit; both texts grow
    // together, so a mismatch in their counts cannot be the cause.
    for (std::size_t i = 0; i <= most_picked_files; ++i) {
        list += "\\F\n";
        ids += "1:1 /f\n";
    }
    std::string error;
    EXPECT_EQ(read_picked_files(list, ids, error), std::nullopt);
    EXPECT_EQ(error, "the list holds more than 100000 files");
}

} // namespace
} // namespace quorel
