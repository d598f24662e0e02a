// SPDX-License-Identifier: MIT
#include "browser/directory_tree.h"
#include "browser/file_list.h"
#include "browser_fixture.h"
#include "host/drives/dos_attributes.h"
#include "host/drives/drive_view_walk.h"
#include "support/forwarding_dos.h"
#include "support/scratch_mount.h"

#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace quorel::test {
namespace {

namespace fs = std::filesystem;

// The tree in screen order, one "depth name" per directory.
std::vector<std::string> lines_of(const DirectoryTree& tree) {
    std::vector<std::string> lines;
    for (const DirectoryNode* n = tree.root; n; n = tree_next(tree, n))
        lines.push_back(std::to_string(tree_depth(tree, n)) + " " + std::string(node_name(*n)));
    return lines;
}

// The drives of a scenario, except that every search below one directory fails as DOS fails
// on a directory it cannot read.
class UnreadableBelow : public ForwardingDos {
public:
    UnreadableBelow(Dos& real, std::string prefix) : ForwardingDos(real), prefix_(std::move(prefix)) {}
    int find_first(std::string_view pattern, std::uint8_t mask, FindRecord& record) override {
        if (pattern.starts_with(prefix_)) return dos_error::path_not_found;
        return ForwardingDos::find_first(pattern, mask, record);
    }

private:
    std::string prefix_;
};

// Every node from the root in screen order, and the same backwards, as names.
std::vector<std::string> names_forward(const DirectoryTree& tree) {
    std::vector<std::string> names;
    for (const DirectoryNode* n = tree.root; n; n = tree_next(tree, n)) names.emplace_back(node_name(*n));
    return names;
}

std::vector<std::string> names_backward(const DirectoryTree& tree) {
    const DirectoryNode* last = tree.root;
    for (const DirectoryNode* n = tree.root; n; n = tree_next(tree, n)) last = n;
    std::vector<std::string> names;
    for (const DirectoryNode* n = last; n; n = tree_previous(tree, n)) names.emplace_back(node_name(*n));
    std::reverse(names.begin(), names.end());
    return names;
}

std::vector<std::string> numbered(const char* prefix, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(prefix + std::to_string(100000 + i));
    return names;
}

// Runs of siblings of every size against the blocks they are carved from: one that fills more
// than a block, one that no longer fits the rest of a block, names of the full twelve
// characters, and names found twice.
TEST(TreeNodes, RunsOfSiblingsOfAnySizeWalkInOrderBothWays) {
    DirectoryTree tree;
    std::vector<NodeIndex> made;
    add_children(tree, no_node, {"\\"}, made);
    tree.root = node_at(tree, made.front());
    const std::vector<std::string_view> top{"C", "ABCDEFGH.XYZ", "B", "B"};
    add_children(tree, made.front(), top, made);
    const std::vector<NodeIndex> top_nodes = made;
    EXPECT_LT(top_nodes[3], top_nodes[2]) << "of equal names the one found last comes first";
    for (std::size_t k = 0; k < top.size(); ++k) EXPECT_EQ(node_name(*node_at(tree, top_nodes[k])), top[k]);

    auto add_shuffled = [&](NodeIndex parent, std::vector<std::string> names) {
        std::vector<std::string> found = names;
        std::reverse(found.begin() + 1, found.end()); // not in order, as a directory reads
        const std::vector<std::string_view> views(found.begin(), found.end());
        add_children(tree, parent, views, made);
        for (std::size_t k = 0; k < views.size(); ++k) EXPECT_EQ(node_name(*node_at(tree, made[k])), views[k]) << k;
        return names;
    };
    const auto wide = add_shuffled(top_nodes[1], numbered("W", 20'000));    // more than one block
    const auto next = add_shuffled(top_nodes[0], numbered("N", 16'000));    // not in the rest of it
    const auto small = add_shuffled(top_nodes[2], numbered("S", 3));

    std::vector<std::string> expected{"\\", "ABCDEFGH.XYZ"};
    expected.insert(expected.end(), wide.begin(), wide.end());
    expected.push_back("B");
    expected.push_back("B"); // the one found first, with the children given to it
    expected.insert(expected.end(), small.begin(), small.end());
    expected.push_back("C");
    expected.insert(expected.end(), next.begin(), next.end());
    EXPECT_EQ(names_forward(tree), expected);
    EXPECT_EQ(names_backward(tree), expected);
    EXPECT_EQ(directory_path(tree, node_at(tree, made.back())), "\\B\\S100001") << "the last run's parent";
    free_tree(tree);
    EXPECT_TRUE(tree.blocks.empty());
}

using TreeScanTest = BrowserTest;

TEST_F(TreeScanTest, SiblingsInDosNameOrderDepthFirstWithAliasesAndWithoutHiddenOnes) {
    // Host byte order puts "Zoo" before "apple pie"; DOS order puts the alias APPLEP~1 first.
    make_dirs({"Zoo/inner", "apple pie", "mid/b", "mid/a/deep", "100%", ".hidden/under", "Long Directory Two",
               "long directory name"});
    make_file("mid/file.txt");
    DirectoryTree tree;
    ASSERT_EQ(read_tree(scenario.dos(), tree), TreeScan::complete);
    EXPECT_EQ(lines_of(tree), (std::vector<std::string>{"0 \\", "1 100%", "1 APPLEP~1", "1 LONGDI~1", "1 LONGDI~2",
                                                        "1 MID", "2 A", "3 DEEP", "2 B", "1 ZOO", "2 INNER"}));
    EXPECT_EQ(tree.directory_count, 11u);
}

TEST_F(TreeScanTest, ARootWithoutSubdirectoriesIsTheRootAlone) {
    make_file("only.txt");
    DirectoryTree tree;
    ASSERT_EQ(read_tree(scenario.dos(), tree), TreeScan::complete);
    EXPECT_EQ(lines_of(tree), std::vector<std::string>{"0 \\"});
    EXPECT_EQ(tree.directory_count, 1u);
    EXPECT_EQ(tree_next(tree, tree.root), nullptr);
    EXPECT_EQ(tree_previous(tree, tree.root), nullptr);
}

TEST_F(TreeScanTest, ASymbolicLinkLoopIsNotFollowed) {
    make_dirs({"loop/real"});
    fs::create_directory_symlink("..", c("loop/back"));
    fs::create_directory_symlink(c("loop"), c("again"));
    DirectoryTree tree;
    ASSERT_EQ(read_tree(scenario.dos(), tree), TreeScan::complete);
    EXPECT_EQ(lines_of(tree), (std::vector<std::string>{"0 \\", "1 LOOP", "2 REAL"}));
}

TEST_F(TreeScanTest, ADirectoryThatCannotBeReadEndsOnlyItsOwnBranch) {
    make_dirs({"a", "locked/inside", "z/under"});
    UnreadableBelow dos(scenario.dos(), "\\LOCKED\\");
    DirectoryTree tree;
    ASSERT_EQ(read_tree(dos, tree), TreeScan::complete);
    EXPECT_EQ(lines_of(tree), (std::vector<std::string>{"0 \\", "1 A", "1 LOCKED", "1 Z", "2 UNDER"}));
}

TEST_F(TreeScanTest, AHostDirectoryWithoutReadPermissionShowsWithoutChildren) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    make_dirs({"a", "locked/inside", "z/under"});
    fs::permissions(c("locked"), fs::perms::none);
    DirectoryTree tree;
    ASSERT_EQ(read_tree(scenario.dos(), tree), TreeScan::complete);
    EXPECT_EQ(lines_of(tree), (std::vector<std::string>{"0 \\", "1 A", "1 LOCKED", "1 Z", "2 UNDER"}));
}

// A file system mounted inside the drive, at the root and deeper, is not part of the tree:
// neither the drive's own walk nor the searches go into it.
TEST_F(TreeScanTest, AnotherMountInsideTheDriveIsNotEntered) {
    make_dirs({"mnt", "plain/deep/mnt"});
    ScratchMount top(c("mnt"));
    if (!top.mounted) GTEST_SKIP() << top.reason;
    ScratchMount deep(c("plain/deep/mnt"));
    ASSERT_TRUE(deep.mounted) << deep.reason;
    make_dirs({"mnt/inside/more", "plain/deep/mnt/under"});
    const std::vector<std::string> expected{"0 \\", "1 PLAIN", "2 DEEP"};
    DirectoryTree walked, searched;
    ASSERT_EQ(read_tree(scenario.dos(), walked), TreeScan::complete);
    EXPECT_EQ(lines_of(walked), expected);
    ForwardingDos searches_only(scenario.dos());
    ASSERT_EQ(read_tree(searches_only, searched), TreeScan::complete);
    EXPECT_EQ(lines_of(searched), expected);
}

// A drive on a file system whose link counts the walk does not take on trust (ramfs here) has
// each directory opened and looked at on its own: a mount inside it is not entered either.
TEST_F(TreeScanTest, AnotherMountInsideADriveWhoseLinksAreNotCountedIsNotEntered) {
    ScratchMount drive(c(), "", "ramfs");
    if (!drive.mounted) GTEST_SKIP() << drive.reason;
    struct statfs where{};
    ASSERT_EQ(::statfs(c().c_str(), &where), 0);
    ASSERT_FALSE(directory_links_exact(static_cast<long>(where.f_type))) << "ramfs is walked as a trusted file system";
    make_dirs({"mnt", "plain/deep/mnt"});
    ScratchMount top(c("mnt"));
    ASSERT_TRUE(top.mounted) << top.reason;
    ScratchMount deep(c("plain/deep/mnt"));
    ASSERT_TRUE(deep.mounted) << deep.reason;
    make_dirs({"mnt/inside/more", "plain/deep/mnt/under", "plain/other"});
    DirectoryTree walked;
    ASSERT_EQ(read_tree(scenario.dos(), walked), TreeScan::complete);
    EXPECT_EQ(lines_of(walked), (std::vector<std::string>{"0 \\", "1 PLAIN", "2 DEEP", "2 OTHER"}));
}

// A mount made while the tree is read is not entered either: the look at the directory's
// links before it is opened shows another device.
TEST_F(TreeScanTest, AMountMadeWhileTheTreeIsReadIsNotEntered) {
    make_dirs({"late/mnt/below"});
    std::unique_ptr<ScratchMount> late;
    DirectoryTree walked;
    ASSERT_EQ(read_tree(scenario.dos(), walked, nullptr,
                        [&](std::size_t) {
                            if (late) return;
                            late = std::make_unique<ScratchMount>(c("late/mnt"));
                            if (late->mounted) fs::create_directories(c("late/mnt/inside/more"));
                        }),
              TreeScan::complete);
    if (!late->mounted) GTEST_SKIP() << late->reason;
    EXPECT_EQ(lines_of(walked), (std::vector<std::string>{"0 \\", "1 LATE"}));
}

TEST_F(TreeScanTest, TheBreakLatchStopsTheScanAtTheNextDirectoryFound) {
    make_file("plain.txt");
    volatile int latch = 1;
    DirectoryTree tree;
    EXPECT_EQ(read_tree(scenario.dos(), tree, &latch), TreeScan::complete) << "no directory found, no stop";
    make_dirs({"sub"});
    EXPECT_EQ(read_tree(scenario.dos(), tree, &latch), TreeScan::break_key);
    latch = 0;
    EXPECT_EQ(read_tree(scenario.dos(), tree, &latch), TreeScan::complete);
}

TEST_F(TreeScanTest, WalksPathsAndDepthsInPreOrder) {
    make_dirs({"dos/sub/x", "dos/tmp", "work"});
    DirectoryTree tree;
    read_tree(scenario.dos(), tree);
    const struct {
        const char* path;
        int depth;
    } expected[] = {{"", 0}, {"\\DOS", 1}, {"\\DOS\\SUB", 2}, {"\\DOS\\SUB\\X", 3}, {"\\DOS\\TMP", 2}, {"\\WORK", 1}};
    const DirectoryNode* node = tree.root;
    std::vector<const DirectoryNode*> order;
    for (const auto& e : expected) {
        ASSERT_NE(node, nullptr) << e.path;
        EXPECT_EQ(directory_path(tree, node), e.path);
        EXPECT_EQ(tree_depth(tree, node), e.depth) << e.path;
        order.push_back(node);
        node = tree_next(tree, node);
    }
    EXPECT_EQ(node, nullptr);
    // Backwards the walk meets the same nodes: the last descendant of the previous sibling first.
    for (std::size_t i = order.size() - 1; i > 0; --i) EXPECT_EQ(tree_previous(tree, order[i]), order[i - 1]) << i;
    EXPECT_EQ(directory_path(tree, nullptr), "");
}

// The drive's own walk and the directory-by-directory searches must give the same tree: the
// same directories, the same DOS names and aliases, in the same order. The fixture holds what
// each of them decides differently from the other: names that collide but for case or with a
// file, long names whose aliases are counted over files too, links, hidden and system
// directories, and a directory wide enough that not all its subdirectories stay open.
TEST_F(TreeScanTest, TheDrivesOwnWalkFindsWhatSearchesFind) {
    make_dirs({"Zoo/inner", "apple pie", "mid/b", "mid/a/deep", "100%", ".hidden/under", "Case", "CASE/in",
               "ab/x", "README", "long directory one/x", "AB~1", "ab~2", "mixed.Case.dir", "d1.x.y", "hidebit/in",
               "sysbit/in", "archbit/in"});
    make_file("AB");
    make_file("readme");
    make_file("long directory zero.txt");
    make_file("long directory two");
    make_file("mid/file.txt");
    fs::create_directory_symlink(c("mid"), c("linked"));
    fs::create_symlink(c("mid/file.txt"), c("lfile"));
    for (int i = 0; i < 300; ++i) make_dirs({("wide/W" + std::to_string(i) + "/S").c_str()});
    // More entries than one read of the directory gives: the file Sub makes the directory sub
    // take an alias, and long names count with it.
    make_dirs({"big/sub", "big/long name dir"});
    make_file("big/Sub");
    for (int i = 0; i < 3000; ++i) make_file("big/long name " + std::to_string(i));
    const bool stored = write_stored_bits(c("hidebit").string(), dos_attr::hidden) == 0 &&
                        write_stored_bits(c("sysbit").string(), dos_attr::system) == 0 &&
                        write_stored_bits(c("archbit").string(), dos_attr::archive) == 0;

    DirectoryTree walked, searched;
    ASSERT_EQ(read_tree(scenario.dos(), walked), TreeScan::complete);
    ForwardingDos searches_only(scenario.dos()); // knows no walk: searches directory by directory
    ASSERT_EQ(read_tree(searches_only, searched), TreeScan::complete);
    const std::vector<std::string> lines = lines_of(walked);
    EXPECT_EQ(lines, lines_of(searched));
    EXPECT_EQ(walked.directory_count, searched.directory_count);
    EXPECT_EQ(walked.directory_count, 631u - (stored ? 4u : 0u)); // the root, 30 named above, 600 in WIDE

    const std::vector<std::string> first(lines.begin(), lines.begin() + 12);
    // The file AB takes AB~3 (AB~1 and AB~2 are names of the directory), so the directory ab
    // comes after it in host-name order as AB~4; in BIG the file Sub takes SUB~1.
    EXPECT_EQ(first, (std::vector<std::string>{"0 \\", "1 100%", "1 AB~1", "1 AB~2", "1 AB~4", "2 X", "1 APPLEP~1",
                                               "1 ARCHBIT", "2 IN", "1 BIG", "2 LON~3001", "2 SUB~2"}));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "1 HIDEBIT"), stored ? 0 : 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "1 SYSBIT"), stored ? 0 : 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "1 LINKED"), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "1 LFILE"), 0);
    EXPECT_EQ(lines[12], "1 CASE~1");
}

// Directories without subdirectories are looked at beneath their parent alone: a hidden or
// system one stays out all the same, and one holding only a hidden subdirectory is a leaf.
TEST_F(TreeScanTest, LeavesKeepTheirHiddenAndSystemBits) {
    make_dirs({"plain", "hideleaf", "sysleaf", "archleaf", "dotted/.inside", "parent/hideleaf", "parent/keep"});
    const bool stored = write_stored_bits(c("hideleaf").string(), dos_attr::hidden) == 0 &&
                        write_stored_bits(c("sysleaf").string(), dos_attr::system) == 0 &&
                        write_stored_bits(c("archleaf").string(), dos_attr::archive) == 0 &&
                        write_stored_bits(c("parent/hideleaf").string(), dos_attr::hidden) == 0;
    if (!stored) GTEST_SKIP() << "this file system keeps no extended attributes";
    DirectoryTree walked, searched;
    ASSERT_EQ(read_tree(scenario.dos(), walked), TreeScan::complete);
    ForwardingDos searches_only(scenario.dos());
    ASSERT_EQ(read_tree(searches_only, searched), TreeScan::complete);
    EXPECT_EQ(lines_of(walked), lines_of(searched));
    EXPECT_EQ(lines_of(walked), (std::vector<std::string>{"0 \\", "1 ARCHLEAF", "1 DOTTED", "1 PARENT", "2 KEEP",
                                                          "1 PLAIN"}));
}

// A directory whose entries take several reads has every subdirectory found, the last ones too.
TEST_F(TreeScanTest, AWideDirectoryOfLongNamesIsReadToItsLastEntry) {
    const std::string long_part(200, 'n');
    for (int i = 0; i < 700; ++i) fs::create_directories(c("wide/" + long_part + std::to_string(i)));
    fs::create_directories(c("wide/" + long_part + "7/under"));
    DirectoryTree walked;
    ASSERT_EQ(read_tree(scenario.dos(), walked), TreeScan::complete);
    EXPECT_EQ(walked.directory_count, 703u); // the root, WIDE, 700 beneath it and UNDER
    const std::vector<std::string> lines = lines_of(walked);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "3 UNDER"), 1);
}

// Deeper than the walk may keep directories open: the deep end is opened by paths beneath the
// nearest directory still open, and the whole chain is found.
TEST_F(TreeScanTest, AChainDeeperThanTheOpenDirectoriesIsReadToItsEnd) {
    for (int i = 0; i < 300; ++i) make_dirs({("W" + std::to_string(1000 + i) + "/S").c_str()});
    fs::path chain = c("W1000/S");
    for (int level = 0; level < 600; ++level) chain /= "C";
    fs::create_directories(chain);
    DirectoryTree tree;
    ASSERT_EQ(read_tree(scenario.dos(), tree), TreeScan::complete);
    std::vector<std::string> expected{"0 \\", "1 W1000", "2 S"};
    for (int level = 0; level < 600; ++level) expected.push_back(std::to_string(3 + level) + " C");
    for (int i = 1; i < 300; ++i) {
        expected.push_back("1 W" + std::to_string(1000 + i));
        expected.push_back("2 S");
    }
    EXPECT_EQ(lines_of(tree), expected);
}

std::size_t open_descriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// A walk the browser gives up half way, as when memory runs out while nodes are made.
struct ThrowingWalk final : DirectoryWalk {
    int left;
    explicit ThrowingWalk(int calls) : left(calls) {}
    bool found(void*, const std::vector<std::string_view>& names, std::vector<void*>& tags) override {
        if (left-- == 0) throw std::bad_alloc();
        tags.assign(names.size(), nullptr);
        return true;
    }
};

TEST_F(TreeScanTest, TheWalkLeavesNoDescriptorOpenHoweverItEnds) {
    for (int i = 0; i < 40; ++i) make_dirs({("d" + std::to_string(i) + "/a/b/c").c_str()});
    scenario.dos();
    const std::size_t before = open_descriptors();
    DirectoryTree tree;
    ASSERT_EQ(read_tree(scenario.dos(), tree), TreeScan::complete);
    EXPECT_EQ(tree.directory_count, 161u);
    EXPECT_EQ(open_descriptors(), before) << "after a whole walk";
    volatile int latch = 1;
    ASSERT_EQ(read_tree(scenario.dos(), tree, &latch), TreeScan::break_key);
    EXPECT_EQ(open_descriptors(), before) << "after a break";
    ThrowingWalk throwing(5);
    EXPECT_THROW(scenario.dos().walk_directories(throwing), std::bad_alloc);
    EXPECT_EQ(open_descriptors(), before) << "after want of memory";
}

// Helper threads from the first directory on, four threads whatever the machine's cores; the
// default again afterwards.
struct HelpersAtOnce {
    HelpersAtOnce() { set_walk_helpers(WalkHelpers{0, 1, 4}); }
    ~HelpersAtOnce() { set_walk_helpers(std::nullopt); }
    HelpersAtOnce(const HelpersAtOnce&) = delete;
    HelpersAtOnce& operator=(const HelpersAtOnce&) = delete;
};

// Subtrees handed from thread to thread land under the right parents, each directory once, in
// the same order as one thread reads them: wide directories, chains deeper than the walk keeps
// open, hidden and system ones, aliases, links.
TEST_F(TreeScanTest, HelperThreadsReadTheSameTreeAsOneThread) {
    for (int i = 0; i < 24; ++i) {
        const std::string top = "top" + std::to_string(i);
        make_dirs({(top + "/a/b/c/d").c_str(), (top + "/long name " + std::to_string(i) + "/x").c_str(),
                   (top + "/.hidden/under").c_str()});
        for (int k = 0; k < 12; ++k) make_dirs({(top + "/w" + std::to_string(k) + "/s").c_str()});
    }
    fs::path chain = c("top3/a");
    for (int level = 0; level < 300; ++level) chain /= "C";
    fs::create_directories(chain);
    for (int i = 0; i < 200; ++i) make_dirs({("wide/W" + std::to_string(i) + "/S/T").c_str()});
    make_dirs({"hidebit/in", "sysbit/in"});
    write_stored_bits(c("hidebit").string(), dos_attr::hidden);
    write_stored_bits(c("sysbit").string(), dos_attr::system);
    fs::create_directory_symlink(c("top1"), c("top2/linked"));

    DirectoryTree alone;
    ASSERT_EQ(read_tree(scenario.dos(), alone), TreeScan::complete);
    const std::vector<std::string> expected = lines_of(alone);
    ASSERT_GT(expected.size(), 1000u);
    HelpersAtOnce helpers;
    for (int run = 0; run < 5; ++run) {
        DirectoryTree shared;
        ASSERT_EQ(read_tree(scenario.dos(), shared), TreeScan::complete);
        EXPECT_EQ(shared.directory_count, alone.directory_count) << "run " << run;
        ASSERT_EQ(lines_of(shared), expected) << "run " << run;
    }
}

// A walk that says stop after so many directories found, and counts what it is handed after.
struct StoppingWalk final : DirectoryWalk {
    int left;
    int after_stop = 0;
    explicit StoppingWalk(int calls) : left(calls) {}
    bool found(void*, const std::vector<std::string_view>& names, std::vector<void*>& tags) override {
        if (left < 0) ++after_stop;
        tags.assign(names.size(), nullptr);
        return left-- > 0;
    }
};

// However the walk ends while helpers walk beside it (a stop, want of memory in one of them),
// nothing is handed on after, every thread is joined and no descriptor stays open.
TEST_F(TreeScanTest, AWalkWithHelpersEndsWholeHoweverItEnds) {
    for (int i = 0; i < 40; ++i) make_dirs({("d" + std::to_string(i) + "/a/b/c").c_str(), ("d" + std::to_string(i) + "/e/f").c_str()});
    scenario.dos();
    const std::size_t before = open_descriptors();
    HelpersAtOnce helpers;
    for (int calls : {3, 30, 90}) {
        StoppingWalk stopping(calls);
        EXPECT_EQ(scenario.dos().walk_directories(stopping), dos_error::none);
        EXPECT_EQ(stopping.after_stop, 0) << "after " << calls;
        EXPECT_EQ(open_descriptors(), before) << "after a stop at " << calls;
        ThrowingWalk throwing(calls);
        EXPECT_THROW(scenario.dos().walk_directories(throwing), std::bad_alloc);
        EXPECT_EQ(open_descriptors(), before) << "after want of memory at " << calls;
    }
    DirectoryTree tree;
    ASSERT_EQ(read_tree(scenario.dos(), tree), TreeScan::complete);
    EXPECT_EQ(tree.directory_count, 241u);
}

using FileScanTest = BrowserTest;

TEST_F(FileScanTest, TotalsCountWholeClustersAndTrueSizes) {
    make_dirs({"work/sub"});
    make_file("work/empty.txt", "");
    make_file("work/one.txt", "1");
    make_file("work/two.bin", std::string(4097, 'b'));
    {
        // A sparse file past 4 GiB: DOS's 32-bit field would overflow.
        const fs::path big = c("work/big.dat");
        write_file(big, "");
        fs::resize_file(big, 5'000'000'000ull);
    }
    const FileList list = scan_files(scenario.dos(), "\\WORK\\*.*", SortOrder{sort_by_size, +1}, 4096);
    std::vector<std::string> names;
    for (const auto& e : list.entries) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"EMPTY.TXT", "ONE.TXT", "TWO.BIN", "BIG.DAT"}));
    EXPECT_EQ(list.file_count, 4u);
    EXPECT_EQ(list.file_bytes, 5'000'000'000ull + 4097 + 1);
    EXPECT_EQ(list.clusters_used, 1'220'704u + 2 + 1); // 5e9 / 4096 rounded up, 4097 -> 2, 1 -> 1, 0 -> 0
    EXPECT_EQ(list.entries.back().size, 5'000'000'000ull);
}

TEST_F(FileScanTest, NoClusterSizeCountsNoClusters) {
    make_file("a.txt", "abc");
    const FileList list = scan_files(scenario.dos(), "\\*.*", SortOrder{}, 0);
    EXPECT_EQ(list.file_count, 1u);
    EXPECT_EQ(list.clusters_used, 0u);
}

TEST_F(FileScanTest, HiddenFilesAreListedAndDirectoriesAreNot) {
    make_dirs({"sub"});
    make_file("visible.txt");
    make_file(".profile");
    const FileList list = scan_files(scenario.dos(), "\\*.*", SortOrder{}, 512);
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[1].name, std::string("VISIBLE.TXT"));
    EXPECT_TRUE(list.entries[0].attribute & dos_attr::hidden) << list.entries[0].name;
}

} // namespace
} // namespace quorel::test
