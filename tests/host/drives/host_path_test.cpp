// SPDX-License-Identifier: MIT
// The translation the driver program does for its DOS paths.
#include "host/drives/host_path.h"

#include "support/scenario.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace quorel::test {
namespace {

// Two scratch directories stand in for drives C: and D:, and every row is resolved against the
// same view, so the rows share one current directory and one set of aliases.
TEST(HostPath, TranslatesDosPathsOverTheDrives) {
    TempDir root;
    fs::path c = root / "c", d = root / "d";
    fs::create_directories(c / "Downloads" / "New Files");
    fs::create_directories(d / "up");
    write_file(c / "Downloads" / "Report 2024.pdf", "x");
    write_file(d / "up" / "send.zip", "x");
    // Drive numbers count from A: as 0, so 2 is C: and 3 is D:. The last argument makes Downloads
    // the current directory, which is why a bare REPORT~1.PDF and a plain C: resolve there. D:
    // gets no such start, so D:send.zip means the root of D: and not the send.zip in up.
    DriveView drives({{2, c.string()}, {3, d.string()}}, (c / "Downloads").string());
    ASSERT_EQ(drives.error(), "");
    // The directory flag asks for an existing directory, so D:\UP\SEND.ZIP fails with it and
    // succeeds without it. A file needs only its parent to exist: FILE.ZIP below NEWFIL~1 is
    // absent and keeps its typed spelling. Going up from the root stays at the root, so C:\..\..
    // is c itself, while C:\..\..\etc\passwd looks for etc inside c and fails.
    struct Case {
        const char* dos;
        bool directory;
        std::optional<fs::path> host;
        const char* error;
    } cases[] = {
        {"C:\\DOWNLO~1\\REPORT~1.PDF", false, c / "Downloads" / "Report 2024.pdf", ""},
        {"REPORT~1.PDF", false, c / "Downloads" / "Report 2024.pdf", ""},
        {"\\downloads\\report 2024.pdf", false, c / "Downloads" / "Report 2024.pdf", ""},
        {"C:\\DOWNLO~1\\NEWFIL~1\\FILE.ZIP", false, c / "Downloads" / "New Files" / "FILE.ZIP", ""},
        {"D:\\UP\\SEND.ZIP", false, d / "up" / "send.zip", ""},
        {"D:send.zip", false, d / "send.zip", ""}, // not there yet: the last part as typed
        {"C:\\..\\..\\etc\\passwd", false, std::nullopt, "C:\\..\\..\\etc\\passwd: its directory does not exist"},
        {"C:\\..\\..", true, c, ""},
        {"C:\\NOWHERE\\FILE.ZIP", false, std::nullopt, "C:\\NOWHERE\\FILE.ZIP: its directory does not exist"},
        {"Q:\\FILE.ZIP", false, std::nullopt, "Q:\\FILE.ZIP: there is no drive Q:"},
        {"D:\\UP", true, d / "up", ""},
        {"D:\\UP\\SEND.ZIP", true, std::nullopt, "D:\\UP\\SEND.ZIP: no such directory"},
        {"C:", true, c / "Downloads", ""},
        {"\\", false, c, ""},
    };
    for (const auto& k : cases) {
        std::string error;
        auto host = host_path_of(drives, k.dos, k.directory, &error);
        EXPECT_EQ(host.has_value(), k.host.has_value()) << k.dos;
        // EXPECT_EQ above does not stop the test, so both optionals are tested before either is
        // dereferenced.
        if (host && k.host) {
            EXPECT_EQ(*host, k.host->string()) << k.dos;
        }
        // The string is fresh for each row, so this also proves that a successful translation
        // leaves no message behind.
        EXPECT_EQ(error, k.error) << k.dos;
    }
}

} // namespace
} // namespace quorel::test
