// SPDX-License-Identifier: MIT
#include "browser/find_entry.h"

namespace quorel {
namespace {

// DOS hands back plain files whatever the mask; with the directory bit alone asked for, only
// the entries that carry it are wanted.
bool wanted(std::uint8_t mask, std::uint8_t attribute) {
    const std::uint8_t kinds = dos_attr::directory | dos_attr::volume;
    const std::uint8_t file_bits = dos_attr::read_only | dos_attr::hidden | dos_attr::system | dos_attr::archive;
    return (mask & kinds) == 0 || (mask & file_bits) != 0 || (mask & attribute) != 0;
}

} // namespace

bool find_entry(Dos& dos, bool first, std::string_view pattern, std::uint8_t mask, FindRecord& record) {
    for (;;) {
        const int error = first ? dos.find_first(pattern, mask, record) : dos.find_next(record);
        first = false;
        if (error != dos_error::none) return false;
        if (record.name[0] == '.') continue;
        if (wanted(mask, record.attribute)) return true;
    }
}

} // namespace quorel
