// SPDX-License-Identifier: MIT
#include "browser/directory_tree.h"

#include "browser/find_entry.h"
#include "platform/dos_path.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace quorel {
namespace {

constexpr std::size_t block_nodes = 4096;

bool name_less(const DirectoryNode* a, const DirectoryNode* b) {
    return std::string_view(a->name) < std::string_view(b->name); // byte order
}

// Links `children` (in the order DOS gave them) as the sibling list of `parent`. A new sibling
// goes in front of the first one that is greater or equal, so equal names end up in reverse
// arrival order: a stable sort of the reversed arrival order gives the same list.
void link_children(DirectoryNode* parent, std::vector<DirectoryNode*>& children) {
    std::reverse(children.begin(), children.end());
    std::stable_sort(children.begin(), children.end(), name_less);
    DirectoryNode* previous = nullptr;
    for (DirectoryNode* child : children) {
        child->previous = previous;
        if (previous) previous->next = child;
        previous = child;
    }
    parent->first_child = children.empty() ? nullptr : children.front();
}

} // namespace

DirectoryNode* new_node(DirectoryTree& tree, std::string_view name) {
    if (tree.blocks.empty() || tree.used_in_last_block == block_nodes) {
        tree.blocks.push_back(std::make_unique<DirectoryNode[]>(block_nodes));
        tree.used_in_last_block = 0;
    }
    DirectoryNode* node = &tree.blocks.back()[tree.used_in_last_block++];
    const std::size_t length = std::min(name.size(), sizeof node->name - 1);
    std::memcpy(node->name, name.data(), length);
    node->name[length] = '\0';
    return node;
}

void free_tree(DirectoryTree& tree) {
    tree.blocks.clear();
    tree.blocks.shrink_to_fit();
    tree.used_in_last_block = 0;
    tree.root = nullptr;
    tree.directory_count = 0;
}

DirectoryNode* tree_next(const DirectoryNode* node) {
    if (!node) return nullptr;
    if (node->first_child) return node->first_child;
    for (; node; node = node->parent) {
        if (node->next) return node->next;
    }
    return nullptr;
}

DirectoryNode* tree_previous(const DirectoryNode* node) {
    if (!node) return nullptr;
    if (!node->previous) return node->parent;
    DirectoryNode* last = node->previous;
    for (;;) {
        if (last->first_child) {
            last = last->first_child;
            while (last->next) last = last->next;
        } else {
            return last;
        }
    }
}

int tree_depth(const DirectoryNode* node) {
    int depth = 0;
    for (; node && node->parent; node = node->parent) ++depth;
    return depth;
}

std::string directory_path(const DirectoryNode* node) {
    std::vector<const DirectoryNode*> chain;
    for (; node && node->parent; node = node->parent) chain.push_back(node);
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

    bool found(void* directory, const std::vector<std::string_view>& names, std::vector<void*>& tags) override {
        DirectoryNode* parent = directory ? static_cast<DirectoryNode*>(directory) : tree_.root;
        children_.clear();
        tags.clear();
        for (std::string_view name : names) {
            if (break_latch_ && *break_latch_) {
                stopped = true;
                return false;
            }
            DirectoryNode* child = new_node(tree_, name);
            child->parent = parent;
            children_.push_back(child);
            tags.push_back(child);
            ++found_;
        }
        link_children(parent, children_);
        if (progress_) progress_(found_ + 1);
        return true;
    }

    std::size_t found_count() const { return found_; }
    bool stopped = false;

private:
    DirectoryTree& tree_;
    const volatile int* break_latch_;
    const TreeProgress& progress_;
    std::vector<DirectoryNode*> children_;
    std::size_t found_ = 0;
};

} // namespace

TreeScan read_tree(Dos& dos, DirectoryTree& tree, const volatile int* break_latch, const TreeProgress& progress) {
    free_tree(tree);
    tree.root = new_node(tree, "\\");
    {
        TreeBuilder builder(tree, break_latch, progress);
        if (dos.walk_directories(builder) != dos_error::invalid_function) {
            tree.directory_count = builder.found_count() + 1;
            return builder.stopped ? TreeScan::break_key : TreeScan::complete;
        }
    }
    std::size_t found = 0;
    std::vector<DirectoryNode*> pending{tree.root}; // directories still to be read, next on top
    std::vector<DirectoryNode*> children;
    FindRecord record;
    while (!pending.empty()) {
        DirectoryNode* parent = pending.back();
        pending.pop_back();
        const std::string pattern = join_dos_path(directory_path(parent), "*.*");
        children.clear();
        for (bool first = true; find_entry(dos, first, pattern, tree_mask, record); first = false) {
            if (break_latch && *break_latch) {
                tree.directory_count = found + 1;
                return TreeScan::break_key;
            }
            DirectoryNode* child = new_node(tree, record.name);
            child->parent = parent;
            children.push_back(child);
            ++found;
        }
        link_children(parent, children);
        if (progress) progress(found + 1);
        // Depth first: the first sibling's subtree is read before the second sibling's.
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
    }
    tree.directory_count = found + 1;
    return TreeScan::complete;
}

} // namespace quorel
