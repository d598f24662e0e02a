// SPDX-License-Identifier: MIT
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quorel::fuzz {

namespace {

// Gives the fuzz targets a private scratch directory, whole-file reads and writes, a byte splitter
// and the abort that reports a broken check. The directory comes into being on the first call of
// scratch_directory(), and at exit its contents go through empty_directory() before the directory
// itself is removed. The process id kept beside the path ties that removal to the process that
// made it.
struct Scratch {
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "quorel-fuzz.XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch directory");
        path = pattern;
        owner = getpid();
    }
    ~Scratch() {
        if (getpid() != owner) return; // a forked child does not clean up for its parent
        empty_directory(path);
        std::error_code ec;
        fs::remove(path, ec);
    }
    fs::path path;
    pid_t owner;
};

} // namespace

const fs::path& scratch_directory() {
    static Scratch scratch;
    return scratch.path;
}

void empty_directory(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Permissions are added before increment() steps on, so a directory that was closed to its
    // owner can be entered next. Symbolic links are left out because the change would follow them
    // to their targets.
    for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    for (const auto& entry : fs::directory_iterator(dir, ec)) fs::remove_all(entry.path(), ec);
}

void write_bytes(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened reads as an empty string, not as an error.
    s << in.rdbuf();
    return s.str();
}

void fail(const std::string& why, std::string_view input) {
    std::fprintf(stderr, "\n*** %s\n*** input (%zu bytes):", why.c_str(), input.size());
    for (unsigned char c : input) std::fprintf(stderr, " %02x", c);
    std::fprintf(stderr, "\n");
    std::abort();
}

std::vector<std::string> split(std::string_view bytes, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = bytes.find(separator, start);
        // There is one more part than separators: "a;b;" cut at ';' gives "a", "b" and "", and
        // empty input gives one empty part.
        parts.emplace_back(bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

} // namespace quorel::fuzz
