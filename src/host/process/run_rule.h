// SPDX-License-Identifier: MIT
// Which file a driver name runs: in one directory, NAME.com, NAME.exe, then NAME (a name with
// an extension as it stands), host names matched without regard to case, the first executable
// one; when the directory holds none of them, the installed driver of that name.
#pragma once

#include "contract/reserved_names.h"
#include "host/drives/name_table.h"
#include "platform/dos.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorel {

struct DriverFile {
    std::string host_name;
    std::string shown_name; // upper-cased, for messages
};

// The file to run, or nothing with `refusal` filled (not_found or not_executable, and the
// reason in words). `directory` is the host directory, `dos_directory` how the user knows it.
std::optional<DriverFile> choose_driver(const NameTable& table, const std::string& directory,
                                        std::string_view name, std::string_view dos_directory,
                                        ExecResult& refusal);

// Where the installed drivers are: QUOREL_DRIVER_DIR when set (empty: none), else the
// directory they are installed in, found from where the running program itself lies.
std::string installed_driver_directory(const std::map<std::string, std::string>& environment);

// The directory `from_program` names seen from the directory of the program `executable` (an
// absolute `from_program` as it stands); "" when the executable is not known.
std::string directory_from_program(std::string_view executable, std::string_view from_program);

// The driver `name` among the installed ones of `directory`, by the same rule: nothing when
// the directory has none that can run.
std::optional<DriverFile> choose_installed_driver(const std::string& directory, std::string_view name);

// The command tail DOS would build: one blank, then the arguments joined by blanks.
std::size_t command_tail_length(const std::vector<std::string>& args);
inline constexpr std::size_t command_tail_limit = 125;

} // namespace quorel
