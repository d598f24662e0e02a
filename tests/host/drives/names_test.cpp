// SPDX-License-Identifier: MIT
// 8.3 names, aliases and the find wildcards.
#include "host/drives/dos_names.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorel {
namespace {

// The limits are tried from both sides: ABCDEFGH.IJK fills eight and three exactly, while
// ABCDEFGHI and ABC.DEFG are one character too long. Case does not matter, but a dot must have
// something on both sides and may occur only once.
TEST(DosName, ValidNamesAreThoseDosCouldHold) {
    struct Case {
        const char* name;
        bool valid;
    } cases[] = {
        {"README.TXT", true},  {"readme.txt", true},   {"A", true},           {"ABCDEFGH.IJK", true},
        {"ABCDEFGHI", false},  {"ABC.DEFG", false},    {"A.B.C", false},      {"my file", false},
        {".profile", false},   {"NAME.", false},       {"", false},           {"a+b", false},
        {"x=y", false},        {"semi;colon", false},  {"{~}!#$%.&'(", true}, {"caf\xC3\xA9", false},
        {"tab\there", false},  {"1-2_3@4^", true},     {"[x]", false},        {"a,b", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_dos_name(c.name), c.valid) << c.name;
}

// Gives the DOS names in the byte order of the host names, so result i belongs to the i-th sorted
// name. The vector is taken by value so that sorting leaves the caller's own order alone.
std::vector<std::string> shown(std::vector<std::string> host) {
    std::sort(host.begin(), host.end());
    // The views are made after the sort, because sorting moves the strings they would point into.
    // They stay valid while host lives, which is until the return.
    std::vector<std::string_view> views(host.begin(), host.end());
    std::vector<std::string> dos;
    // Each name is copied into a string of its own, so the result does not depend on the list the
    // loop runs over.
    for (const ShortName& name : dos_names_for(views)) dos.emplace_back(name.view());
    return dos;
}

// A valid name that no other entry shares is only upper-cased. Anything else gets an alias: Long
// File Name.txt loses its blanks, is cut to the six characters LONGFI and becomes LONGFI~1.TXT.
// Names that differ only in case all get aliases, so none of them shows the plain name.
TEST(DosName, DirectoriesShowUpperCaseNamesOrStableAliases) {
    // In the row with AB~1, a b and ab~1, the first and last collide and are numbered on the base
    // AB~1, giving AB~1~1 and AB~1~2. The middle one has the base AB and skips to AB~2, though no
    // entry ends up showing AB~1.
    struct Case {
        std::vector<std::string> host; // sorted in byte order
        std::vector<std::string> dos;
    } cases[] = {
        {{"readme.txt"}, {"README.TXT"}},
        {{"Makefile", "notes.md"}, {"MAKEFILE", "NOTES.MD"}},
        {{"Long File Name.txt"}, {"LONGFI~1.TXT"}},
        {{"archive.tar.gz"}, {"ARCHIV~1.GZ"}},
        {{".bashrc"}, {"BASHRC~1"}},
        {{"README.TXT", "readme.txt"}, {"README~1.TXT", "README~2.TXT"}},
        {{"document one.txt", "document two.txt"}, {"DOCUME~1.TXT", "DOCUME~2.TXT"}},
        // An alias never takes a name that a host file already shows.
        {{"DOCUME~1.TXT", "document one.txt"}, {"DOCUME~1.TXT", "DOCUME~2.TXT"}},
        {{"document one.txt", "docume~1.txt"}, {"DOCUME~2.TXT", "DOCUME~1.TXT"}},
        // Nor the host name of a file that itself shows an alias.
        {{"AB~1", "a b", "ab~1"}, {"AB~1~1", "AB~2", "AB~1~2"}},
        // Nor another entry's host name, which a lookup takes first: AB and ab pass AB~1 by.
        {{"AB", "AB~1", "ab", "ab~1"}, {"AB~2", "AB~1~1", "AB~3", "AB~1~2"}},
        {{"caf\xC3\xA9.txt"}, {"CAF_~1.TXT"}},
        {{"a+b.c"}, {"A_B~1.C"}},
        {{"x.longext"}, {"X~1.LON"}},
        {{"..."}, {"_~1"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shown(c.host), c.dos) << c.host.front();
}

// A base has eight characters including the tilde and number: LONGNA~9 fills them, so ~10 must cut
// the prefix to LONGN.
TEST(DosName, NumbersGrowPastNineAndStayUnique) {
    std::vector<std::string> host;
    // Starting at 100 keeps every number three digits long, so byte order is counting order and
    // dos[i] belongs to the name made with i. Plain 0 to 11 would sort 10 before 2.
    for (int i = 0; i < 12; ++i)
        host.push_back("longname " + std::to_string(100 + i) + ".dat");
    auto dos = shown(host);
    EXPECT_EQ(dos[0], "LONGNA~1.DAT");
    EXPECT_EQ(dos[8], "LONGNA~9.DAT");
    EXPECT_EQ(dos[9], "LONGN~10.DAT");
    EXPECT_EQ(dos[11], "LONGN~12.DAT");
    auto sorted = dos;
    // Sorting brings equal names together, so adjacent_find sees a duplicate wherever it was.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_EQ(shown(host), dos) << "the same directory gives the same aliases";
}

// Long names whose first six characters differ but whose first five agree share the numbers
// of the five-character aliases: each takes the next free one, none is given twice.
TEST(DosName, NamesSharingAShortenedPrefixShareItsNumbers) {
    // The ten alphax names come first, at 0 to 9, and the ten alphay names at 10 to 19. Each group
    // uses ~1 to ~9 on its own six characters. The tenth alphax name takes ALPHA~10, so the tenth
    // alphay name, cut to the same five characters, must go on to ALPHA~11.
    std::vector<std::string> host;
    for (char group : {'x', 'y'})
        for (int i = 0; i < 10; ++i)
            host.push_back(std::string("alpha") + group + " long " + std::to_string(i) + ".txt");
    std::sort(host.begin(), host.end());
    auto dos = shown(host);
    EXPECT_EQ(dos[0], "ALPHAX~1.TXT");
    EXPECT_EQ(dos[8], "ALPHAX~9.TXT");
    EXPECT_EQ(dos[9], "ALPHA~10.TXT");
    EXPECT_EQ(dos[10], "ALPHAY~1.TXT");
    EXPECT_EQ(dos[19], "ALPHA~11.TXT");
}

// Each row isolates one rule of building the base and extension or of choosing the number. In the
// first, the same base LONGNA may use ~1 twice because the extensions A and B make the full names
// differ.
TEST(DosName, AliasesCountPerPrefixAndExtensionAndPassTakenNames) {
    struct Case {
        const char* what;
        std::vector<std::string> host; // sorted in byte order
        std::vector<std::string> dos;
    } cases[] = {
        {"each extension counts on its own", {"long name.a", "long name.b"}, {"LONGNA~1.A", "LONGNA~1.B"}},
        {"dots inside the base are dropped, the last one starts the extension",
         {"Mixed.Ca.96398", "d95867.x.y", "long dir 96402"},
         {"MIXEDC~1.963", "D95867~1.Y", "LONGDI~1"}},
        {"three names equal but for case", {"MAKEFILE", "Makefile", "makefile"}, {"MAKEFI~1", "MAKEFI~2", "MAKEFI~3"}},
        {"a UTF-8 sequence is one _, a stray continuation byte too",
         {"\x80\x80x", "\xC3\xA9\xC3\xA9", "\xE2\x82\xACuro"},
         {"_X~1", "__~1", "_URO~1"}},
        {"leading dots dropped, the rest split at its last dot", {".a.b"}, {"A~1.B"}},
        {"an extension of blanks is none", {"abc. "}, {"ABC~1"}},
        {"an extension keeps three characters", {"x.\xC3\xA9t\xC3\xA9s"}, {"X~1._T_"}},
        {"host names that look like aliases are passed by",
         {"LONGNA~1", "LONGNA~2", "long name"},
         {"LONGNA~1", "LONGNA~2", "LONGNA~3"}},
        {"past nine on the shortened prefix, a host name there is passed by too",
         {"LONGNA~1", "LONGNA~2", "LONGNA~3", "LONGNA~4", "LONGNA~5", "LONGNA~6", "LONGNA~7", "LONGNA~8", "LONGNA~9",
          "LONGN~10", "long name"},
         {"LONGNA~1", "LONGNA~2", "LONGNA~3", "LONGNA~4", "LONGNA~5", "LONGNA~6", "LONGNA~7", "LONGNA~8", "LONGNA~9",
          "LONGN~10", "LONGN~11"}},
        {"a short base keeps all of itself past nine",
         {"x\xC3\xA0", "x\xC3\xA1", "x\xC3\xA2", "x\xC3\xA3", "x\xC3\xA4", "x\xC3\xA5", "x\xC3\xA6", "x\xC3\xA7",
          "x\xC3\xA8", "x\xC3\xA9"},
         {"X_~1", "X_~2", "X_~3", "X_~4", "X_~5", "X_~6", "X_~7", "X_~8", "X_~9", "X_~10"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shown(c.host), c.dos) << c.what;
}

// Many prefixes in one directory, each counted on its own, though the byte order gives their
// names in turn (a blank sorts first and is dropped): sixty prefixes take ~1 each, then ~2,
// then ~3.
TEST(DosName, ManyPrefixesNamedInTurnEachCountFromOne) {
    // Each host name is paired with its expected alias so that sorting moves the two together.
    std::vector<std::pair<std::string, std::string>> host_and_dos;
    // Two-digit numbers make every prefix exactly six characters, such as NAME10. The letter after
    // it is cut off, so the three names of one number compete for the same aliases.
    for (int prefix = 10; prefix < 70; ++prefix) {
        const std::string nn = std::to_string(prefix);
        // The blank's place decides the turn: nam followed by a blank sorts before name, and name
        // followed by a blank before name10. All sixty c names thus come first, then the b names,
        // then the a names.
        host_and_dos.push_back({"nam e" + nn + "c", "NAME" + nn + "~1"});
        host_and_dos.push_back({"name " + nn + "b", "NAME" + nn + "~2"});
        host_and_dos.push_back({"name" + nn + " a", "NAME" + nn + "~3"});
    }
    std::sort(host_and_dos.begin(), host_and_dos.end());
    std::vector<std::string> host, expected;
    for (const auto& [h, d] : host_and_dos) {
        host.push_back(h);
        expected.push_back(d);
    }
    EXPECT_EQ(shown(host), expected);
}

// Each directory is named on its own: what one call counted or gave never shows in the next,
// after a wide directory or a small one.
TEST(DosName, EachDirectoryIsNamedAfreshWhateverCameBefore) {
    // All these names share the base LONGNA, so the numbers run to 20000. Six characters for
    // ~20000 leave two for the prefix, hence LO~20000 on the last name in byte order, which is
    // long name 9999.
    std::vector<std::string> wide;
    for (int i = 0; i < 20000; ++i)
        wide.push_back("long name " + std::to_string(i));
    const std::vector<std::string> small = {"long name", "long name.txt", "other one"};
    const std::vector<std::string> small_dos = {"LONGNA~1", "LONGNA~1.TXT", "OTHERO~1"};
    // The order of the calls is the test: the small directory is named again after each kind of
    // predecessor, and a count or taken name carried over would show as a number above 1.
    EXPECT_EQ(shown(small), small_dos);
    EXPECT_EQ(shown(small), small_dos) << "after the same small directory";
    EXPECT_EQ(shown(wide).back(), "LO~20000") << "after a small directory";
    EXPECT_EQ(shown(small), small_dos) << "after a wide directory";
    // The host name LONGNA~1 is taken here, which pushes the long name to ~2. The next call must
    // find ~1 free again.
    EXPECT_EQ(shown({"LONGNA~1", "long name"}), (std::vector<std::string>{"LONGNA~1", "LONGNA~2"}));
    EXPECT_EQ(shown(small), small_dos) << "after a directory whose host name took an alias";
}

TEST(DosName, WildcardsMatchNameAndExtensionApart) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "README.TXT", true}, {"*.*", "MAKEFILE", true},   {"*.*", ".", true},
        {"*.*", "..", true},         {"*.TXT", "README.TXT", true}, {"*.TXT", "README.DOC", false},
        {"R*.*", "README.TXT", true}, {"R*.*", "NOTES", false},   {"READ????.TXT", "README.TXT", true},
        {"?.TXT", "AB.TXT", false},  {"??.TXT", "A.TXT", true},   {"*", "MAKEFILE", true},
        {"*", "README.TXT", false},  {"*.", "MAKEFILE", true},    {"readme.txt", "README.TXT", true},
        {"RE*ME.TXT", "REXX.TXT", true}, // * ends the comparison of its field
        {"*.T*", "A.TOC", true},     {"*.T?", "A.TOC", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matches_dos_pattern(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
    // This is asked of the pattern alone, with no name to compare. Eight and three question marks
    // cover the longest possible name, whereas * leaves out every name with an extension.
    EXPECT_TRUE(matches_every_name("*.*"));
    EXPECT_TRUE(matches_every_name("????????.???"));
    EXPECT_FALSE(matches_every_name("*"));
    EXPECT_FALSE(matches_every_name("*.TXT"));
}

} // namespace
} // namespace quorel
