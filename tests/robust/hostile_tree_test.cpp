// SPDX-License-Identifier: MIT
// The browser over trees no DOS disk holds: names of every odd kind, link loops, a tree deeper
// than DOS's paths, a huge directory. It shows what it can, never follows a link to a
// directory, and every file it hands over is the file the user picked: the DOS path it gives,
// translated by the driver's lookup, opens that very file.
#include "browser/browser_fixture.h"
#include "drivers/lib/dos_lookup.h"
#include "support/deep_chain.h"

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <set>

namespace fs = std::filesystem;

namespace quorel::test {
namespace {

// The host path the driver finds for `dos_path`, run in `cwd` over drive C: at `c_root`.
std::string hostpath(const fs::path& c_root, const fs::path& cwd, const std::string& dos_path) {
    std::string error;
    auto lookup = DosLookup::over("C=" + c_root.string(), cwd.string(), {}, error);
    if (!lookup) return "no drives: " + error;
    return lookup->file_to_send(dos_path, error).value_or("the lookup failed for " + dos_path + ": " + error);
}

class HostileTreeTest : public BrowserTest {};

// Every file of a directory of odd names, picked one after the other.
TEST_F(HostileTreeTest, EveryPickedFileIsTheFileThatOpens) {
    const std::vector<std::string> names = {
        std::string(251, 'n') + ".txt", // 255 bytes
        "caf\xc3\xa9.txt",
        "bad\xff\xfe.bin",
        "100%.txt",
        "back\\slash",
        "star*name",
        "ques?tion",
        "ctl\x01\x07\x1b[31m",
        "-rf",
        "--help.txt",
        "with space.doc",
        "AB",
        "ab",
        "AB~1",
        "ab~1",
        "README.TXT",
    };
    make_dirs({"names"});
    for (std::size_t i = 0; i < names.size(); ++i) make_file("names/" + names[i], "file " + std::to_string(i));
    start();

    std::set<std::string> contents;
    for (std::size_t k = 0; k < names.size(); ++k) {
        keys().press(keys::down).press(keys::enter).press(keys::down, static_cast<int>(k)).press(keys::enter);
        const std::optional<std::string> picked = browse_for_file(*kit, state);
        ASSERT_TRUE(picked.has_value()) << "pick " << k;
        const std::string host = hostpath(c(), c(), "C:" + *picked);
        ASSERT_EQ(fs::path(host).parent_path(), fs::canonical(c("names"))) << *picked << " -> " << host;
        const std::string bytes = read_file(host);
        EXPECT_EQ(bytes.rfind("file ", 0), 0u) << *picked << " opens " << host;
        EXPECT_TRUE(contents.insert(bytes).second) << *picked << " opens a file picked before: " << host;
    }
    EXPECT_EQ(contents.size(), names.size());
}

// Links back up the tree and to itself are not directories of the tree; a directory nested
// deeper than a DOS path can name is read to its end without a hang or a crash.
TEST_F(HostileTreeTest, LinkLoopsAreNotFollowedAndADeepTreeEnds) {
    make_dirs({"loop"});
    fs::create_directory_symlink("..", c("loop/up"));
    fs::create_directory_symlink(".", c("loop/self"));
    fs::create_directory_symlink(c("loop"), c("loop/abs"));
    fs::path deep = c("deep");
    for (int level = 0; level < 40; ++level) deep /= "level" + std::to_string(level);
    fs::create_directories(deep);
    write_file(deep / "BOTTOM.TXT", "bottom");
    keys().press(keys::end);
    shoot().press(keys::escape);
    EXPECT_EQ(browse(), std::nullopt);
    const Video& v = shots.at(0);
    std::string screen;
    for (int r = 0; r < screen_rows; ++r) screen += row(v, r) + "\n";
    EXPECT_NE(screen.find("LOOP"), std::string::npos) << screen;
    for (const char* link : {"UP", "SELF", "ABS"})
        EXPECT_EQ(screen.find(std::string("─") + link), std::string::npos) << link << " shown as a directory\n"
                                                                          << screen;
    // The deepest directory is the line above LOOP, the last; its file, picked, is the file that
    // opens.
    keys().press(keys::end).press(keys::up).press(keys::enter).press(keys::enter);
    const std::optional<std::string> picked = browse();
    ASSERT_TRUE(picked.has_value());
    EXPECT_GT(picked->size(), 64u);
    EXPECT_EQ(picked->substr(picked->size() - 19), "\\LEVEL39\\BOTTOM.TXT");
    EXPECT_EQ(read_file(hostpath(c(), c(), "C:" + *picked)), "bottom");
}

// A chain deeper than a host path can name: its deepest directory lists its file, and the
// file's line is there to pick.
TEST_F(HostileTreeTest, TheDeepestDirectoryBeyondPathMaxListsItsFile) {
    DeepChain chain(c(), std::string(250, 'q'), 30);
    ASSERT_GT(chain.host_length(), static_cast<std::size_t>(PATH_MAX));
    chain.write("BOTTOM.TXT", "bottom");
    keys().press(keys::end).press(keys::enter);
    shoot().press(keys::escape).press(keys::escape);
    EXPECT_EQ(browse(), std::nullopt);
    ASSERT_EQ(shots.size(), 1u);
    std::string screen;
    for (int r = 0; r < screen_rows; ++r) screen += row(shots[0], r) + "\n";
    EXPECT_EQ(screen.find("Directory is empty."), std::string::npos) << screen;
    EXPECT_NE(screen.find("BOTTOM.TXT          6 "), std::string::npos) << screen;
}

// 100,000 entries: the list opens, shows the first files in order and lets one be picked.
TEST_F(HostileTreeTest, AHugeDirectoryIsListedAndPicked) {
    make_dirs({"big"});
    for (int i = 0; i < 100000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "F%06d.DAT", i);
        FILE* f = std::fopen(c("big/" + std::string(name)).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    write_file(c("big/F000001.DAT"), "second");
    keys().press(keys::down).press(keys::enter).press(keys::down).press(keys::enter);
    const std::optional<std::string> picked = browse();
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(*picked, "\\BIG\\F000001.DAT");
    EXPECT_EQ(read_file(hostpath(c(), c(), "C:" + *picked)), "second");
}

} // namespace
} // namespace quorel::test

namespace quorel::test {
namespace {

// Directories the user may not read or not search: the tree shows them and the rest of the
// drive, opening one says "Directory is empty.", and a file beside them can still be picked. Run as
// an ordinary user (root reads everything), in a child process of its own.
TEST_F(HostileTreeTest, UnreadableAndUnsearchableDirectoriesLeaveTheRestUsable) {
    make_dirs({"alocked", "bnosrch", "cfine"});
    make_file("bnosrch/hidden.txt", "behind");
    make_file("cfine/ok.txt", "fine");
    EXPECT_EXIT(
        {
            fs::permissions(c("alocked"), fs::perms::none);
            fs::permissions(c("bnosrch"), fs::perms::owner_read | fs::perms::others_read);
            if (::geteuid() == 0) {
                fs::permissions(scenario.root.path(), fs::perms::owner_all | fs::perms::others_read |
                                                          fs::perms::others_exec);
                for (const fs::path& p : {c(), c("cfine")})
                    fs::permissions(p, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
                fs::permissions(c("cfine/ok.txt"), fs::perms::others_read, fs::perm_options::add);
                if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(3);
            }
            // The locked directory's list, back to the tree, then the fine directory's file.
            keys().press(keys::down).press(keys::enter);
            shoot().press(keys::escape).press(keys::down, 2).press(keys::enter).press(keys::enter);
            const std::optional<std::string> picked = browse();
            std::string screen;
            for (int r = 0; r < screen_rows; ++r) screen += row(shots.at(0), r) + "\n";
            const bool tree_whole = screen.find("ALOCKED") != std::string::npos &&
                                    screen.find("BNOSRCH") != std::string::npos &&
                                    screen.find("CFINE") != std::string::npos;
            const bool nothing_listed = screen.find("HIDDEN") == std::string::npos &&
                                        screen.find("│  Directory is empty.  │") != std::string::npos;
            if (!tree_whole || !nothing_listed || picked != "\\CFINE\\OK.TXT") {
                std::fprintf(stderr, "picked %s\n%s", picked ? picked->c_str() : "nothing", screen.c_str());
                std::_Exit(1);
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace quorel::test
