// SPDX-License-Identifier: MIT
#include "browser/directory_tree.h"

#include "browser/find_entry.h"
#include "platform/dos_path.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include <sys/mman.h>

namespace quorel {
namespace {

// Untouched pages cost nothing, so a block may be roomy: fewer of them for a large tree.
constexpr std::size_t block_nodes = 16384;

// Room for `count` nodes side by side: the rest of the last block when they fit there, else a
// new block (the rest of the old one stays untouched). The index of the first.
NodeIndex reserve_run(DirectoryTree& tree, std::size_t count) {
    if (!tree.slots.empty() && block_nodes - tree.used_in_last_slot >= count) {
        const auto index = static_cast<NodeIndex>((tree.slots.size() - 1) * block_nodes + tree.used_in_last_slot);
        tree.used_in_last_slot += count;
        return index;
    }
    const std::size_t slots = std::max<std::size_t>(1, (count + block_nodes - 1) / block_nodes);
    if ((tree.slots.size() + slots) * block_nodes >= no_node) throw std::bad_alloc(); // no index left
    tree.blocks.emplace_back(slots * block_nodes * sizeof(DirectoryNode));
    auto* const first = reinterpret_cast<DirectoryNode*>(tree.blocks.back().at);
    for (std::size_t k = 0; k < slots; ++k) tree.slots.push_back(first + k * block_nodes);
    tree.used_in_last_slot = count - (slots - 1) * block_nodes;
    return static_cast<NodeIndex>((tree.slots.size() - slots) * block_nodes);
}

} // namespace

NodeBlock::NodeBlock(std::size_t size) : bytes(size) {
    void* const p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    at = static_cast<std::byte*>(p);
}

NodeBlock::~NodeBlock() {
    if (at) ::munmap(at, bytes);
}

void add_children(DirectoryTree& tree, NodeIndex parent, const std::vector<std::string_view>& names,
                  std::vector<NodeIndex>& made) {
    made.assign(names.size(), no_node);
    if (names.empty()) return;
    // Byte order; equal names in reverse order of finding, as a stable sort of the reversed
    // arrival order gives them. Most directories hold a few subdirectories: an insertion sort
    // in room kept from one call to the next costs them no allocation.
    thread_local std::vector<std::uint32_t> kept_order;
    std::vector<std::uint32_t>& order = kept_order;
    order.resize(names.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<std::uint32_t>(order.size() - 1 - k);
    const auto before = [&names](std::uint32_t a, std::uint32_t b) { return names[a] < names[b]; };
    if (order.size() <= 16) {
        for (std::size_t k = 1; k < order.size(); ++k)
            for (std::size_t j = k; j > 0 && before(order[j], order[j - 1]); --j) std::swap(order[j], order[j - 1]);
    } else {
        std::stable_sort(order.begin(), order.end(), before);
    }
    const NodeIndex first = reserve_run(tree, names.size());
    DirectoryNode* run = node_at(tree, first);
    for (std::size_t k = 0; k < order.size(); ++k) {
        DirectoryNode* node = new (run + k) DirectoryNode{};
        const std::string_view name = names[order[k]];
        std::memcpy(node->name, name.data(), std::min(name.size(), sizeof node->name));
        node->parent = parent;
        node->last_sibling = k + 1 == order.size() ? 1 : 0;
        made[order[k]] = first + static_cast<NodeIndex>(k);
    }
    if (DirectoryNode* p = node_at(tree, parent)) p->first_child = first;
    if (order.capacity() > 64) std::vector<std::uint32_t>().swap(order); // a wide directory's room is not kept
}

DirectoryNode* node_at(const DirectoryTree& tree, NodeIndex index) {
    if (index == no_node) return nullptr;
    return std::launder(tree.slots[index / block_nodes] + index % block_nodes);
}

void free_tree(DirectoryTree& tree) {
    tree.blocks.clear();
    tree.blocks.shrink_to_fit();
    tree.slots.clear();
    tree.slots.shrink_to_fit();
    tree.used_in_last_slot = 0;
    tree.root = nullptr;
    tree.directory_count = 0;
}

DirectoryNode* tree_next(const DirectoryTree& tree, const DirectoryNode* node) {
    if (!node) return nullptr;
    if (node->first_child != no_node) return node_at(tree, node->first_child);
    for (; node; node = node_at(tree, node->parent)) {
        if (!node->last_sibling) return const_cast<DirectoryNode*>(node + 1);
    }
    return nullptr;
}

DirectoryNode* tree_previous(const DirectoryTree& tree, const DirectoryNode* node) {
    if (!node) return nullptr;
    DirectoryNode* parent = node_at(tree, node->parent);
    if (!parent) return nullptr;
    if (node == node_at(tree, parent->first_child)) return parent;
    // The last descendant of the sibling before it.
    DirectoryNode* last = const_cast<DirectoryNode*>(node - 1);
    while (last->first_child != no_node) {
        last = node_at(tree, last->first_child);
        while (!last->last_sibling) ++last;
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
        path += node_name(**it);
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
        tags.clear();
        if (!names.empty() && break_latch_ && *break_latch_) { // looked at for directories found only
            stopped = true;
            return false;
        }
        add_children(tree_, parent, names, made_);
        for (NodeIndex child : made_) tags.push_back(reinterpret_cast<void*>(static_cast<std::uintptr_t>(child) + 1));
        if (made_.capacity() > 64) made_ = {}; // a wide directory's room is not kept for the rest of the scan
        found_ += names.size();
        if (progress_) progress_(found_ + 1);
        return true;
    }

    std::size_t found_count() const { return found_; }
    bool stopped = false;

private:
    DirectoryTree& tree_;
    const volatile int* break_latch_;
    const TreeProgress& progress_;
    std::vector<NodeIndex> made_;
    std::size_t found_ = 0;
};

} // namespace

TreeScan read_tree(Dos& dos, DirectoryTree& tree, const volatile int* break_latch, const TreeProgress& progress) {
    free_tree(tree);
    std::vector<NodeIndex> made;
    add_children(tree, no_node, {"\\"}, made);
    tree.root = node_at(tree, made.front());
    {
        TreeBuilder builder(tree, break_latch, progress);
        if (dos.walk_directories(builder) != dos_error::invalid_function) {
            tree.directory_count = builder.found_count() + 1;
            return builder.stopped ? TreeScan::break_key : TreeScan::complete;
        }
    }
    std::size_t found = 0;
    std::vector<NodeIndex> pending{0}; // directories still to be read, next on top
    std::vector<std::string> names;
    std::vector<std::string_view> views;
    FindRecord record;
    while (!pending.empty()) {
        const NodeIndex parent = pending.back();
        pending.pop_back();
        const std::string pattern = join_dos_path(directory_path(tree, node_at(tree, parent)), "*.*");
        names.clear();
        for (bool first = true; find_entry(dos, first, pattern, tree_mask, record); first = false) {
            if (break_latch && *break_latch) {
                tree.directory_count = found + 1;
                return TreeScan::break_key;
            }
            names.emplace_back(record.name);
        }
        views.assign(names.begin(), names.end());
        add_children(tree, parent, views, made);
        found += made.size();
        if (progress) progress(found + 1);
        // Depth first: the first sibling's subtree is read before the second sibling's.
        for (auto it = made.rbegin(); it != made.rend(); ++it) pending.push_back(*it);
    }
    tree.directory_count = found + 1;
    return TreeScan::complete;
}

} // namespace quorel
