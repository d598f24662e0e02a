// SPDX-License-Identifier: MIT
#include "browser/file_tags.h"

#include "browser/size_units.h"

#include <string_view>
#include <unordered_set>

namespace quorel {

// `totals` must belong to the list that holds the entry, since untagging takes back exactly what
// tagging added.
void toggle_tag(FileEntry& entry, TagTotals& totals) {
    entry.tagged = !entry.tagged;
    if (entry.tagged) {
        ++totals.count;
        totals.bytes += entry.size;
    } else {
        --totals.count;
        totals.bytes -= entry.size;
    }
}

std::string tag_summary(const TagTotals& totals) {
    return grouped_digits(totals.count) + " tagged, " + grouped_digits(totals.bytes) + " bytes";
}

// Totals are counted afresh from `after`, so vanished files drop out and changed sizes count at
// their new value.
TagTotals carry_tags(const std::vector<FileEntry>& before, std::vector<FileEntry>& after) {
    std::unordered_set<std::string_view> names;
    // The set holds views into the names in `before`, which must stay unchanged until the second
    // loop ends.
    for (const FileEntry& entry : before)
        if (entry.tagged) names.insert(entry.name);
    TagTotals totals;
    for (FileEntry& entry : after) {
        entry.tagged = names.count(entry.name) != 0;
        if (entry.tagged) {
            ++totals.count;
            totals.bytes += entry.size;
        }
    }
    return totals;
}

} // namespace quorel
