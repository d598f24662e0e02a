// SPDX-License-Identifier: MIT
// DOS 8.3 names over host names: which host names DOS could show as they are, the aliases for
// the others, and the wildcard match of find first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorel {

// A byte DOS accepts in a file name (letters in either case; the host keeps the case).
bool is_dos_name_char(unsigned char c);
// Whether `name` is a valid 8.3 name: 1 to 8 characters, optionally a dot and 1 to 3 more,
// DOS's characters only.
bool is_dos_name(std::string_view name);
// ASCII upper case; other bytes unchanged.
std::string dos_upper(std::string_view text);
// Whether a new file may be given this name: no wildcards, no characters DOS refuses in a
// path (" < > | :), no control characters, not "." or "..". Long names are allowed: the host
// keeps them and DOS shows an alias.
bool is_creatable_name(std::string_view name);
bool equal_ignoring_case(std::string_view a, std::string_view b);

// An 8.3 name or alias as DOS shows it, held in place: at most 12 characters and a NUL.
struct ShortName {
    char text[13]{};
    std::string_view view() const { return text; }
};

// `name` (at most 12 characters are kept) as DOS shows a valid 8.3 name: ASCII upper case.
void put_dos_upper(ShortName& out, std::string_view name);

// The name DOS shows for each host name of one directory, in the order given. `host_names`
// must be sorted in byte order (the order aliases are counted in). A valid 8.3 name is shown
// upper-cased unless another name of the directory equals it but for case; every other name
// gets NAME~N.EXT, never equal to another shown name of the directory.
std::vector<ShortName> dos_names_for(const std::vector<std::string_view>& host_names);
// The same into `shown`, whose room is used again.
void dos_names_for(const std::vector<std::string_view>& host_names, std::vector<ShortName>& shown);

// Whether a DOS name matches a find pattern of the last path part (* and ?), as DOS matches
// them: name and extension separately, * filling the rest of its field. "." and ".." are
// matched as names without extension.
bool matches_dos_pattern(std::string_view pattern, std::string_view dos_name);
bool has_wildcards(std::string_view text);
// Whether a pattern matches every name ("*.*", "????????.???").
bool matches_every_name(std::string_view pattern);

} // namespace quorel
