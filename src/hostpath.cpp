// SPDX-License-Identifier: MIT
// quorel-hostpath [--dir] DOSPATH...: prints the host path of each DOS path on its own line,
// over the drives of QUOREL_DRIVES and the working directory, as Quorel sees them. Drivers
// call it to find the files Quorel names. The file the command line names (QUOREL_FILE) is
// given only when it is still the very file Quorel meant (QUOREL_FILE_HOST, QUOREL_FILE_ID);
// otherwise it fails and says why, so a driver never sends another file in its place.
#include "host/drives/drive_view.h"
#include "host/drives/host_path.h"
#include "host/drives/named_file.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>

int main(int argc, char** argv) {
    using namespace quorel;
    bool directory = false;
    int first = 1;
    if (first < argc && std::strcmp(argv[first], "--dir") == 0) {
        directory = true;
        ++first;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: quorel-hostpath [--dir] DOSPATH...\n");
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
