// SPDX-License-Identifier: MIT
// The 8.3 names of a directory of any host names (cut from the input at '/'): every name gets
// one valid 8.3 name, no two alike without regard to case, a valid unique name keeps its own
// form, and looking up the shown name (or the host name) finds that very entry. The same holds
// for a real directory holding those names, read through read_name_table.
#include "fuzz_support.h"
#include "host/drives/dos_names.h"
#include "host/drives/name_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>

using namespace quorel;

namespace {

std::vector<std::string> host_names_from(std::string_view input) {
    std::set<std::string> names;
    for (std::string& part : fuzz::split(input, '/')) {
        if (auto nul = part.find('\0'); nul != std::string::npos) part.resize(nul);
        if (part.size() > 255) part.resize(255);
        if (part.empty() || part == "." || part == "..") continue;
        names.insert(part);
        if (names.size() == 24) break;
    }
    return {names.begin(), names.end()}; // byte order, as the directory is read
}

void check_table(const NameTable& table, std::string_view input) {
    std::set<std::string> shown_upper;
    for (const NameEntry& e : table.entries) {
        const std::string host(e.host), dos(e.dos);
        fuzz::check(is_dos_name(e.dos), "\"" + host + "\" is shown as \"" + dos + "\", not an 8.3 name", input);
        fuzz::check(shown_upper.insert(dos_upper(e.dos)).second, "two names are shown as \"" + dos + "\"", input);
        fuzz::check(find_name(table, e.dos) == &e, "looking up \"" + dos + "\" misses \"" + host + "\"", input);
        fuzz::check(find_name(table, e.host) == &e, "looking up \"" + host + "\" misses it", input);
        if (is_dos_name(e.host)) {
            const bool twin = std::any_of(table.entries.begin(), table.entries.end(), [&](const NameEntry& other) {
                return &other != &e && equal_ignoring_case(other.host, e.host);
            });
            if (!twin) fuzz::check(e.dos == dos_upper(e.host), "\"" + host + "\" is not shown as itself", input);
        }
        fuzz::check(matches_dos_pattern("*.*", e.dos), "\"*.*\" does not match \"" + dos + "\"", input);
        fuzz::check(matches_dos_pattern(e.dos, e.dos), "\"" + dos + "\" does not match itself", input);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> hosts = host_names_from(input);

    std::vector<std::string_view> views(hosts.begin(), hosts.end());
    const std::vector<ShortName> shown = dos_names_for(views);
    fuzz::check(shown.size() == hosts.size(), "not one shown name for each host name", input);
    NameTable table;
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        NameEntry e{hosts[i]};
        std::memcpy(e.dos, shown[i].text, sizeof e.dos);
        table.entries.push_back(e);
    }
    check_table(table, input);

    // A pattern from the input matches without reading outside its strings.
    if (!hosts.empty())
        for (const NameEntry& e : table.entries) (void)matches_dos_pattern(hosts.back(), e.dos);

    const std::filesystem::path dir = fuzz::scratch_directory() / "names";
    fuzz::empty_directory(dir);
    std::size_t made = 0;
    for (const std::string& host : hosts) {
        const int fd = ::open((dir / host).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            ++made;
        }
    }
    const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fuzz::check(dir_fd >= 0, "the scratch directory does not open", input);
    auto read = read_name_table(dir_fd);
    ::close(dir_fd);
    fuzz::check(read != nullptr, "the directory could not be read", input);
    fuzz::check(read->entries.size() == made, "the table does not hold every file", input);
    check_table(*read, input);
    return 0;
}
