// SPDX-License-Identifier: MIT
// Scenario tests: the whole program on the test machine, with real temporary directories as
// drives and real scripts as child programs.
#pragma once

#include "support/test_machine.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quorel::test {

// A temporary directory removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

void write_file(const std::filesystem::path& file, std::string_view contents);
std::string read_file(const std::filesystem::path& file);
// A shell script that records its arguments, one per line, into `record` and exits with `status`.
void write_recording_program(const std::filesystem::path& program, const std::filesystem::path& record,
                             int status = 0);
std::vector<std::string> read_lines(const std::filesystem::path& file);

// The standard quorel.cfg bytes for the given lines.
std::string config_bytes(std::string_view letters, std::string_view upload, std::string_view download);

struct Scenario {
    Scenario();
    // Drive C: is `c_root` (a fresh directory under `root`), the program starts in `c_root`
    // (or in `start_in`, a host directory under it, when set).
    TempDir root;
    std::filesystem::path c_root;
    std::map<int, std::string> extra_drives; // more drives (0-based) to host directories
    std::filesystem::path start_in;
    std::map<std::string, std::string> environment;
    TestMachine machine;

    // Makes the DOS services over the drives (done by run() when not done yet).
    Dos& dos();
    // Runs the program with `args`; the exit status (0 to 255).
    int run(const std::vector<std::string>& args = {"x"});
    int line_refusal = 0; // what the last run refused the line for (-1, -2), else 0
    ScriptKeyboard& keys() { return machine.keyboard; }
    const Video& video() const { return machine.video; }
};

} // namespace quorel::test
