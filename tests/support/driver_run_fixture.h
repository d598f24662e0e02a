// SPDX-License-Identifier: MIT
// A driver run over the DOS services for the tests of what the run leaves and reports: its
// TMPDIR (empty again after the run), a file where the driver writes what it saw, and a
// deadline that ends a hanging run.
#pragma once

#include "support/dos_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quorel::test {

// The test process is ended (and the test fails) if the run under it hangs.
struct Deadline {
    explicit Deadline(unsigned seconds) { ::alarm(seconds); }
    ~Deadline() { ::alarm(0); }
};

struct DriverRunFixture : DosFixture {
    std::filesystem::path tmp = root / "tmp";
    std::filesystem::path seen = root / "seen"; // what the driver was given
    DriverRunFixture() { std::filesystem::create_directory(tmp); }
    std::vector<std::string> left_in_tmp() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(tmp)) names.push_back(e.path().filename().string());
        return names;
    }
};

} // namespace quorel::test
