// SPDX-License-Identifier: MIT
#include "browser/directory_tree.h"

#include "browser/find_entry.h"
#include "platform/dos_path.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

namespace quorel {
namespace {

constexpr std::size_t block_nodes = 4096;

// Links `children` (in the order DOS gave them) as the sibling list of `parent`. A new sibling
// goes in front of the first one that is greater or equal, so equal names end up in reverse
// arrival order: a stable sort of the reversed arrival order gives the same list.
void link_children(DirectoryTree& tree, DirectoryNode* parent, std::vector<NodeIndex>& children) {
    std::reverse(children.begin(), children.end());
    std::stable_sort(children.begin(), children.end(), [&tree](NodeIndex a, NodeIndex b) {
        return std::string_view(node_at(tree, a)->name) < std::string_view(node_at(tree, b)->name); // byte order
    });
    NodeIndex previous = no_node;
    for (NodeIndex child : children) {
        node_at(tree, child)->previous = previous;
        if (previous != no_node) node_at(tree, previous)->next = child;
        previous = child;
    }
    parent->first_child = children.empty() ? no_node : children.front();
}

} // namespace

NodeIndex new_node(DirectoryTree& tree, std::string_view name) {
    if (tree.blocks.empty() || tree.used_in_last_block == block_nodes) {
        if (tree.blocks.size() * block_nodes >= no_node) throw std::bad_alloc(); // no index left
        // Not value-initialised: the pages stay untouched until nodes are made in them.
        tree.blocks.push_back(std::unique_ptr<std::byte[]>(new std::byte[block_nodes * sizeof(DirectoryNode)]));
        tree.used_in_last_block = 0;
    }
    const auto index = static_cast<NodeIndex>((tree.blocks.size() - 1) * block_nodes + tree.used_in_last_block);
    DirectoryNode* node =
        new (tree.blocks.back().get() + tree.used_in_last_block++ * sizeof(DirectoryNode)) DirectoryNode{};
    const std::size_t length = std::min(name.size(), sizeof node->name - 1);
    std::memcpy(node->name, name.data(), length);
    node->name[length] = '\0';
    return index;
}

DirectoryNode* node_at(const DirectoryTree& tree, NodeIndex index) {
    if (index == no_node) return nullptr;
    return std::launder(reinterpret_cast<DirectoryNode*>(tree.blocks[index / block_nodes].get()) + index % block_nodes);
}

void free_tree(DirectoryTree& tree) {
    tree.blocks.clear();
    tree.blocks.shrink_to_fit();
    tree.used_in_last_block = 0;
    tree.root = nullptr;
    tree.directory_count = 0;
}

DirectoryNode* tree_next(const DirectoryTree& tree, const DirectoryNode* node) {
    if (!node) return nullptr;
    if (node->first_child != no_node) return node_at(tree, node->first_child);
    for (; node; node = node_at(tree, node->parent)) {
        if (node->next != no_node) return node_at(tree, node->next);
    }
    return nullptr;
}

DirectoryNode* tree_previous(const DirectoryTree& tree, const DirectoryNode* node) {
    if (!node) return nullptr;
    if (node->previous == no_node) return node_at(tree, node->parent);
    DirectoryNode* last = node_at(tree, node->previous);
    while (last->first_child != no_node) {
        last = node_at(tree, last->first_child);
        while (last->next != no_node) last = node_at(tree, last->next);
    }
    return last;
}

int tree_depth(const DirectoryTree& tree, const DirectoryNode* node) {
    int depth = 0;
    for (; node && node->parent != no_node; node = node_at(tree, node->parent)) ++depth;
    return depth;
}

std::string directory_path(const DirectoryTree& tree, const DirectoryNode* node) {
    std::vector<const DirectoryNode*> chain;
    for (; node && node->parent != no_node; node = node_at(tree, node->parent)) chain.push_back(node);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        path += '\\';
        path += (*it)->name;
    }
    return path;
}

namespace {

// Builds the tree from the drive's own walk.
class TreeBuilder final : public DirectoryWalk {
public:
    TreeBuilder(DirectoryTree& tree, const volatile int* break_latch, const TreeProgress& progress)
        : tree_(tree), break_latch_(break_latch), progress_(progress) {}

    // A tag is the node's index plus one, as the root (index 0) is tagged nullptr.
    bool found(void* directory, const std::vector<std::string_view>& names, std::vector<void*>& tags) override {
        const NodeIndex parent =
            directory ? static_cast<NodeIndex>(reinterpret_cast<std::uintptr_t>(directory) - 1) : 0;
        children_.clear();
        tags.clear();
        for (std::string_view name : names) {
            if (break_latch_ && *break_latch_) {
                stopped = true;
                return false;
            }
            const NodeIndex child = new_node(tree_, name);
            node_at(tree_, child)->parent = parent;
            children_.push_back(child);
            tags.push_back(reinterpret_cast<void*>(static_cast<std::uintptr_t>(child) + 1));
            ++found_;
        }
        link_children(tree_, node_at(tree_, parent), children_);
        if (progress_) progress_(found_ + 1);
        return true;
    }

    std::size_t found_count() const { return found_; }
    bool stopped = false;

private:
    DirectoryTree& tree_;
    const volatile int* break_latch_;
    const TreeProgress& progress_;
    std::vector<NodeIndex> children_;
    std::size_t found_ = 0;
};

} // namespace

TreeScan read_tree(Dos& dos, DirectoryTree& tree, const volatile int* break_latch, const TreeProgress& progress) {
    free_tree(tree);
    tree.root = node_at(tree, new_node(tree, "\\"));
    {
        TreeBuilder builder(tree, break_latch, progress);
        if (dos.walk_directories(builder) != dos_error::invalid_function) {
            tree.directory_count = builder.found_count() + 1;
            return builder.stopped ? TreeScan::break_key : TreeScan::complete;
        }
    }
    std::size_t found = 0;
    std::vector<NodeIndex> pending{0}; // directories still to be read, next on top
    std::vector<NodeIndex> children;
    FindRecord record;
    while (!pending.empty()) {
        const NodeIndex parent = pending.back();
        pending.pop_back();
        const std::string pattern = join_dos_path(directory_path(tree, node_at(tree, parent)), "*.*");
        children.clear();
        for (bool first = true; find_entry(dos, first, pattern, tree_mask, record); first = false) {
            if (break_latch && *break_latch) {
                tree.directory_count = found + 1;
                return TreeScan::break_key;
            }
            const NodeIndex child = new_node(tree, record.name);
            node_at(tree, child)->parent = parent;
            children.push_back(child);
            ++found;
        }
        link_children(tree, node_at(tree, parent), children);
        if (progress) progress(found + 1);
        // Depth first: the first sibling's subtree is read before the second sibling's.
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
    }
    tree.directory_count = found + 1;
    return TreeScan::complete;
}

} // namespace quorel
