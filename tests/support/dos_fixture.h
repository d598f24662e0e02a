// SPDX-License-Identifier: MIT
// DOS services over real temporary directories for the tests of the host drives and programs.
#pragma once

#include "host/dos/host_dos.h"
#include "support/scenario.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace quorel::test {

struct DosFixture : ::testing::Test {
    TempDir root;
    std::filesystem::path c = root / "c";
    std::filesystem::path d = root / "d";
    TestMachine machine;
    std::unique_ptr<Dos> dos_ptr;

    DosFixture() {
        std::filesystem::create_directory(c);
        std::filesystem::create_directory(d);
    }
    // The services with C: and D: over the two directories, started in `start` (C:'s root by
    // default).
    Dos& dos(std::filesystem::path start = {}, std::map<std::string, std::string> environment = {}) {
        DosConfig config;
        config.drives = {{2, c.string()}, {3, d.string()}};
        config.working_directory = (start.empty() ? c : start).string();
        if (!environment.count("PATH"))
            environment["PATH"] = "/usr/bin:/bin";
        if (!environment.count("QUOREL_DRIVER_DIR"))
            environment["QUOREL_DRIVER_DIR"] = ""; // no installed drivers unless a test has some
        config.environment = std::move(environment);
        std::string error;
        dos_ptr = make_host_dos(machine.video, machine.keyboard, machine.display, config, &error);
        if (!dos_ptr)
            throw std::runtime_error(error);
        return *dos_ptr;
    }
    // The screen's rows 0 to `rows`-1, trailing blanks cut.
    std::vector<std::string> console_rows(int rows) const {
        std::vector<std::string> out;
        for (int r = 0; r < rows; ++r) {
            std::string text = row_text(machine.video, r);
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
            out.push_back(text);
        }
        return out;
    }
};

} // namespace quorel::test
