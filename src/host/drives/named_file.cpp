// SPDX-License-Identifier: MIT
#include "host/drives/named_file.h"

namespace quorel {

// Carries the identity of the file a user picked through the environment and checks it against the
// file a driver has resolved itself. The host paths are compared first; then the file is looked at
// afresh and its device and inode are compared, so a new file under the old path is refused too.
std::string file_id_of(const struct stat& info) {
    return std::to_string(static_cast<unsigned long long>(info.st_dev)) + ":" +
           std::to_string(static_cast<unsigned long long>(info.st_ino));
}

std::optional<NamedFile> named_file_from(const std::map<std::string, std::string>& environment) {
    auto dos = environment.find(named_file_dos_variable);
    auto host = environment.find(named_file_host_variable);
    if (dos == environment.end() || host == environment.end() || dos->second.empty())
        return std::nullopt;
    NamedFile named{dos->second, host->second, {}};
    // A missing id does not void the description, but named_file_mismatch refuses a file whose id
    // is empty.
    if (auto id = environment.find(named_file_id_variable); id != environment.end())
        named.id = id->second;
    return named;
}

std::optional<std::string> named_file_mismatch(const NamedFile& named, std::string_view dos_path,
                                               const std::string& resolved) {
    const std::string changed =
        std::string(dos_path) + ": the directory changed since the file was picked; ";
    if (resolved != named.host_path)
        return changed + "that name is now another file, which is not sent";
    struct stat info;
    if (::stat(resolved.c_str(), &info) != 0)
        return changed + "the file is gone";
    if (named.id.empty() || file_id_of(info) != named.id)
        return changed + "the file was replaced, and the new one is not sent";
    return std::nullopt;
}

} // namespace quorel
