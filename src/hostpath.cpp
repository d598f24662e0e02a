// quorel-hostpath [--dir] DOSPATH...: prints the host path of each DOS path on its own line,
// over the drives of QUOREL_DRIVES and the working directory, as Quorel sees them. Drivers
// call it to find the files Quorel names.
#include "host/drives/drive_view.h"
#include "host/drives/host_dos.h"
#include "host/drives/host_path.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    int status = 0;
    for (int i = first; i < argc; ++i) {
        if (auto path = host_path_of(drives, argv[i], directory, &error)) {
            std::printf("%s\n", path->c_str());
        } else {
            std::fprintf(stderr, "quorel-hostpath: %s\n", error.c_str());
            status = 1;
        }
    }
    return status;
}
