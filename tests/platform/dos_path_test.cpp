// SPDX-License-Identifier: MIT
#include "platform/dos_path.h"

#include <gtest/gtest.h>

namespace quorel {
namespace {

// Runs a table of directory and name pairs through join_dos_path under both rules and compares
// each result with the exact path expected.
TEST(JoinDosPath, EachRuleForRootsDrivesAndEmptyDirectories) {
    struct Case {
        const char* directory;
        const char* name;
        JoinRule rule;
        const char* path;
    };
    // With always, a backslash goes in whatever the directory ends in, so a root gets a doubled
    // one and an empty directory yields a path from the root. With as_needed it is left out after
    // nothing, after either slash and after a drive's colon, so "A:" gives the drive-relative
    // "A:X.TXT".
    const Case cases[] = {
        {"C:\\WORK", "A.ZIP", JoinRule::always, "C:\\WORK\\A.ZIP"},
        {"", "A.ZIP", JoinRule::always, "\\A.ZIP"},
        {"C:\\", "A.ZIP", JoinRule::always, "C:\\\\A.ZIP"},
        {"C:", "A.ZIP", JoinRule::always, "C:\\A.ZIP"},
        {"\\SUB", "*.*", JoinRule::always, "\\SUB\\*.*"},
        {"C:\\DL", "", JoinRule::always, "C:\\DL\\"},
        {"C:\\WORK", "A.ZIP", JoinRule::as_needed, "C:\\WORK\\A.ZIP"},
        {"", "A.ZIP", JoinRule::as_needed, "A.ZIP"},
        {"C:\\", "A.ZIP", JoinRule::as_needed, "C:\\A.ZIP"},
        {"A:", "X.TXT", JoinRule::as_needed, "A:X.TXT"},
        {"D:/up/", "X.TXT", JoinRule::as_needed, "D:/up/X.TXT"},
        {"\\DIR", "X.TXT", JoinRule::as_needed, "\\DIR\\X.TXT"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(join_dos_path(c.directory, c.name, c.rule), c.path)
            << '"' << c.directory << "\" + \"" << c.name << "\" rule " << static_cast<int>(c.rule);
}

} // namespace
} // namespace quorel
