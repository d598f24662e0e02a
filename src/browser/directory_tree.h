// SPDX-License-Identifier: MIT
// The directory tree of a drive: one node per directory, siblings in ascending byte order of
// their DOS names, walked in pre-order (the order of the lines on screen).
#pragma once

#include "platform/dos.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorel {

struct DirectoryNode {
    char name[13]{}; // DOS name or alias; "\" for the root
    DirectoryNode* next = nullptr;
    DirectoryNode* previous = nullptr;
    DirectoryNode* parent = nullptr;
    DirectoryNode* first_child = nullptr;
};

// Owns every node of one scan. Nodes are carved from blocks, so a tree of many thousands of
// directories costs little more than the nodes themselves and is released in one step.
struct DirectoryTree {
    DirectoryNode* root = nullptr;
    std::size_t directory_count = 0; // the root included
    std::vector<std::unique_ptr<DirectoryNode[]>> blocks;
    std::size_t used_in_last_block = 0;
};

DirectoryNode* new_node(DirectoryTree& tree, std::string_view name); // throws std::bad_alloc
void free_tree(DirectoryTree& tree);

DirectoryNode* tree_next(const DirectoryNode* node);
DirectoryNode* tree_previous(const DirectoryNode* node);
int tree_depth(const DirectoryNode* node);
// "" for the root and for no node; otherwise the parent's path, a backslash and the name.
std::string directory_path(const DirectoryNode* node);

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
