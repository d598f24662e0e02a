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
#include <vector>

namespace quorel {

// A node's place in its tree: the order it was made in.
using NodeIndex = std::uint32_t;
inline constexpr NodeIndex no_node = 0xFFFFFFFFu;

// 32 bytes: a tree of a million directories holds 32 MB of nodes.
struct DirectoryNode {
    char name[13]{}; // DOS name or alias; "\" for the root
    NodeIndex next = no_node;
    NodeIndex previous = no_node;
    NodeIndex parent = no_node;
    NodeIndex first_child = no_node;
};
static_assert(sizeof(DirectoryNode) == 32);

// Owns every node of one scan. Nodes are carved from blocks that never move, so a node's
// address holds while the tree does, and the tree is released in one step. A block's memory
// is touched only as its nodes are made, so a small tree costs no more than its nodes.
struct DirectoryTree {
    DirectoryNode* root = nullptr; // the node of index 0
    std::size_t directory_count = 0; // the root included
    std::vector<std::unique_ptr<std::byte[]>> blocks;
    std::size_t used_in_last_block = 0;
};

NodeIndex new_node(DirectoryTree& tree, std::string_view name); // throws std::bad_alloc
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
