// SPDX-License-Identifier: MIT
// quorel-hostpath [--dir] DOSPATH...: prints the host path of each DOS path on its own line,
// over the drives of QUOREL_DRIVES and the working directory, as Quorel sees them. Drivers
// call it to find the files Quorel names. The file the command line names (QUOREL_FILE) is
// given only when it is still the very file Quorel meant (QUOREL_FILE_HOST, QUOREL_FILE_ID);
// otherwise it fails and says why, so a driver never sends another file in its place.
//
// quorel-hostpath --list @DOSPATH: the host paths of the files picked together, each ended by
// a NUL, from the list DOSPATH names (the very list QUOREL_FILE_LIST names, see
// contract/picked_files.h), each checked as the one named file is; when any entry fails, none
// is printed and the reasons go to standard error.
#include "contract/picked_files.h"
#include "host/drives/drive_view.h"
#include "host/drives/host_path.h"
#include "host/drives/named_file.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

namespace {

using namespace quorel;

// A file the size of the longest list Quorel writes, at most.
std::optional<std::string> read_small_file(const char* path) {
    constexpr std::size_t most_bytes = 64u << 20;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    text.resize(most_bytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad() || static_cast<std::size_t>(in.gcount()) > most_bytes) return std::nullopt;
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

bool same_file(const std::string& a, const char* b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int print_list(DriveView& drives, const char* argument) {
    std::string error;
    const char* list_file = std::getenv(picked_list_variable);
    const char* identities_file = std::getenv(picked_identities_variable);
    const std::optional<std::string> list_path =
        is_list_argument(argument) ? host_path_of(drives, argument + 1, false, &error) : std::nullopt;
    if (!list_path || !list_file || !identities_file || !same_file(*list_path, list_file)) {
        std::fprintf(stderr, "quorel-hostpath: %s is not the list of files Quorel made for this run\n", argument);
        return 1;
    }
    const std::optional<std::string> list = read_small_file(list_file);
    const std::optional<std::string> identities = read_small_file(identities_file);
    if (!list || !identities) {
        std::fprintf(stderr, "quorel-hostpath: the list of files cannot be read\n");
        return 1;
    }
    const auto entries = read_picked_files(*list, *identities, error);
    if (!entries) {
        std::fprintf(stderr, "quorel-hostpath: %s\n", error.c_str());
        return 1;
    }
    std::string out;
    int status = 0;
    for (const PickedEntry& entry : *entries) {
        const auto path = host_path_of(drives, entry.dos_path, false, &error);
        std::optional<std::string> why;
        if (!path) why = error;
        else why = named_file_mismatch(NamedFile{entry.dos_path, entry.host_path, entry.id}, entry.dos_path, *path);
        if (why) {
            std::fprintf(stderr, "quorel-hostpath: %s\n", why->c_str());
            status = 1;
            continue;
        }
        out += *path;
        out += '\0';
    }
    if (status == 0) std::fwrite(out.data(), 1, out.size(), stdout);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    bool directory = false, list = false;
    int first = 1;
    if (first < argc && std::strcmp(argv[first], "--dir") == 0) {
        directory = true;
        ++first;
    } else if (first < argc && std::strcmp(argv[first], "--list") == 0) {
        list = true;
        ++first;
    }
    if (first >= argc || (list && first + 1 != argc)) {
        std::fprintf(stderr, "usage: quorel-hostpath [--dir] DOSPATH... | --list @DOSPATH\n");
        return 1;
    }
    const char* map_text = std::getenv("QUOREL_DRIVES");
    std::string error;
    auto map = parse_drive_map(map_text ? map_text : "", &error);
    if (!map) {
        std::fprintf(stderr, "quorel-hostpath: %s\n", error.c_str());
        return 1;
    }
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) {
        std::fprintf(stderr, "quorel-hostpath: the working directory cannot be read\n");
        return 1;
    }
    DriveView drives(*map, cwd);
    if (!drives.error().empty()) {
        std::fprintf(stderr, "quorel-hostpath: %s\n", drives.error().c_str());
        return 1;
    }
    if (list) return print_list(drives, argv[first]);
    std::map<std::string, std::string> environment;
    for (const char* name : {named_file_dos_variable, named_file_host_variable, named_file_id_variable})
        if (const char* value = std::getenv(name))
            environment[name] = value;
    const std::optional<NamedFile> named = named_file_from(environment);
    int status = 0;
    for (int i = first; i < argc; ++i) {
        if (auto path = host_path_of(drives, argv[i], directory, &error)) {
            if (!directory && named && named->dos_path == argv[i]) {
                if (auto why = named_file_mismatch(*named, argv[i], *path)) {
                    std::fprintf(stderr, "quorel-hostpath: %s\n", why->c_str());
                    status = 1;
                    continue;
                }
            }
            std::printf("%s\n", path->c_str());
        } else {
            std::fprintf(stderr, "quorel-hostpath: %s\n", error.c_str());
            status = 1;
        }
    }
    return status;
}
