// SPDX-License-Identifier: MIT
// Scans a directory tree or one directory's files over the drive view, the way the browser
// does, without a screen: the benchmark times this program against find and ls.
//
//   quorel-bench-scan tree DIR [--report]
//   quorel-bench-scan files DIR [--sort 21|22|23|24] [--reverse] [--in \\DOS\\PATH]

#include "browser/directory_tree.h"
#include "browser/file_list.h"
#include "host/dos/host_dos.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace quorel;

class NoKeys : public Keyboard {
public:
    bool key_ready() override { return false; }
    KeyEvent read_key() override { return KeyEvent{13, 28}; }
    void set_mouse(bool) override {}
};

class NoDisplay : public Display {
public:
    void release_for_child() override {}
    void reclaim_after_child() override {}
    void trap_break(volatile int*) override {}
};

// The peak resident memory of this program image. Not getrusage: its maximum survives exec, so
// it would report the parent's size when the parent was larger.
long peak_rss_kb() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
    std::fclose(status);
    return kb;
}

int usage() {
    std::fprintf(stderr, "usage: quorel-bench-scan tree DIR [--report] | files DIR [--sort KEY] [--reverse] [--in PATH]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string mode = argv[1];
    Video video;
    NoKeys keys;
    NoDisplay display;
    DosConfig config;
    config.drives[2] = argv[2];
    config.working_directory = argv[2];
    std::string error;
    auto dos = make_host_dos(video, keys, display, config, &error);
    if (!dos) {
        std::fprintf(stderr, "quorel-bench-scan: %s\n", error.c_str());
        return 1;
    }
    bool report = false, reverse = false;
    std::string directory;
    int key = sort_by_name;
    for (int i = 3; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--report")) report = true;
        else if (!std::strcmp(argv[i], "--reverse")) reverse = true;
        else if (!std::strcmp(argv[i], "--sort") && i + 1 < argc) key = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--in") && i + 1 < argc) directory = argv[++i];
        else return usage();
    }
    if (mode == "tree") {
        DirectoryTree tree;
        read_tree(*dos, tree);
        if (report)
            std::printf("directories=%zu maxrss_kb=%ld\n", tree.directory_count, peak_rss_kb());
        return tree.directory_count > 0 ? 0 : 1;
    }
    if (mode == "files") {
        SortOrder order{key, reverse ? -1 : +1};
        while (!directory.empty() && directory.back() == '\\') directory.pop_back();
        FileList list = scan_files(*dos, directory + "\\*.*", order, 4096);
        if (report) std::printf("files=%zu maxrss_kb=%ld\n", list.file_count, peak_rss_kb());
        return list.file_count > 0 ? 0 : 1; // a path that lists nothing measures nothing
    }
    return usage();
}
