// SPDX-License-Identifier: MIT
// The directory tree of a drive: one node per directory, siblings in ascending byte order of
// their DOS names, walked in pre-order (the order of the lines on screen).
#pragma once

#include "platform/dos.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorel {

// A node's place in its tree: the order it was made in.
using NodeIndex = std::uint32_t;
inline constexpr NodeIndex no_node = 0x7FFFFFFFu; // the most a node's link can hold

// 20 bytes: a tree of a million directories holds 20 MB of nodes. The children of a directory
// lie side by side in byte order of their names, so a node's next sibling is the node after
// it, and none follows the last.
struct DirectoryNode {
    char name[12]{}; // DOS name or alias, NUL-padded when shorter; "\" for the root
    NodeIndex parent = no_node;
    NodeIndex first_child : 31 = no_node;
    NodeIndex last_sibling : 1 = 1;
};
static_assert(sizeof(DirectoryNode) == 20);

// The node's DOS name (or "\" for the root).
inline std::string_view node_name(const DirectoryNode& node) {
    std::size_t length = 0;
    while (length < sizeof node.name && node.name[length]) ++length;
    return {node.name, length};
}

// Memory for nodes straight from the system, apart from the heap: its pages are touched only
// as nodes are made, and all of it goes back when the tree is released.
struct NodeBlock {
    explicit NodeBlock(std::size_t bytes); // throws std::bad_alloc
    NodeBlock(NodeBlock&& other) noexcept : at(other.at), bytes(other.bytes) { other.at = nullptr; }
    NodeBlock& operator=(NodeBlock&&) = delete;
    ~NodeBlock();
    std::byte* at = nullptr;
    std::size_t bytes = 0;
};

// Owns every node of one scan. Nodes never move, so a node's address holds while the tree
// does, and the tree is released in one step. Index k lies in `slots[k / block_nodes]`; a run
// of siblings never spans two blocks (a run longer than a block gets a block of its own,
// standing in several slots).
struct DirectoryTree {
    DirectoryNode* root = nullptr; // the node of index 0
    std::size_t directory_count = 0; // the root included
    std::vector<NodeBlock> blocks;
    std::vector<DirectoryNode*> slots;
    std::size_t used_in_last_slot = 0;
};

// The children of `parent`, found in the order of `names`, made as one run of siblings in byte
// order of their names (equal names in reverse order of finding). `made[k]` is given the node of
// `names[k]`. With no parent (no_node) one name makes the root. Throws std::bad_alloc.
void add_children(DirectoryTree& tree, NodeIndex parent, const std::vector<std::string_view>& names,
                  std::vector<NodeIndex>& made);
// The node of `index`; nullptr for no_node.
DirectoryNode* node_at(const DirectoryTree& tree, NodeIndex index);
void free_tree(DirectoryTree& tree);

DirectoryNode* tree_next(const DirectoryTree& tree, const DirectoryNode* node);
DirectoryNode* tree_previous(const DirectoryTree& tree, const DirectoryNode* node);
int tree_depth(const DirectoryTree& tree, const DirectoryNode* node);
// "" for the root and for no node; otherwise the parent's path, a backslash and the name.
std::string directory_path(const DirectoryTree& tree, const DirectoryNode* node);

// Why a scan stopped early.
enum class TreeScan { complete, break_key };

// Called after each directory read with the number of directories in the tree so far, the root
// included.
using TreeProgress = std::function<void(std::size_t)>;

// Reads the whole tree of the current drive into `tree` (replacing what it held), through the
// drive's own walk when DOS has one, else by searches: each directory's subdirectories are
// read completely before any of them is entered, so one DOS search is never interrupted by
// another. The break latch is looked at once per directory found. Throws std::bad_alloc when
// memory runs out.
TreeScan read_tree(Dos& dos, DirectoryTree& tree, const volatile int* break_latch = nullptr,
                   const TreeProgress& progress = {});

} // namespace quorel
