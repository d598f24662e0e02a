#include "host/terminal/terminal_traits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace quorel::host {
namespace {

TEST(LocaleIsUtf8, TheFirstSetVariableDecides) {
    const std::pair<Environment, bool> cases[] = {
        {{{"LANG", "C.UTF-8"}}, true},
        {{{"LANG", "en_US.utf8"}}, true},
        {{{"LANG", "C"}}, false},
        {{}, false},
        {{{"LANG", "C.UTF-8"}, {"LC_CTYPE", "POSIX"}}, false},
        {{{"LANG", "C"}, {"LC_CTYPE", "de_DE.UTF-8"}}, true},
        {{{"LC_ALL", "C"}, {"LC_CTYPE", "de_DE.UTF-8"}}, false},
        {{{"LC_ALL", ""}, {"LANG", "C.UTF-8"}}, true},
    };
    for (const auto& [environment, utf8] : cases) EXPECT_EQ(locale_is_utf8(environment), utf8);
}

// A terminfo tree of our own with entries in both number formats.
class TerminfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("quorel-terminfo-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "c");
        std::filesystem::create_directories(dir / "m");
        write_entry("c/colourful", 0432, 256);
        write_entry("m/mono", 01036, -1);
        environment = {{"TERMINFO", dir.string()}, {"TERMINFO_DIRS", "/nonexistent"}};
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void write_entry(const std::string& name, int magic, int colours) {
        const int number_size = magic == 01036 ? 4 : 2;
        std::string data;
        auto le16 = [&data](int v) {
            data += static_cast<char>(v & 0xFF);
            data += static_cast<char>((v >> 8) & 0xFF);
        };
        const std::string names("x|test\0", 7);
        le16(magic);
        le16(static_cast<int>(names.size()));
        le16(3);  // booleans: puts the numbers on an odd offset before padding
        le16(14); // numbers: up to "colors"
        le16(0);
        le16(0);
        data += names;
        data += std::string(3, '\0');
        if (data.size() % 2) data += '\0';
        for (int i = 0; i < 14; ++i) {
            const int v = i == 13 ? colours : -1;
            for (int b = 0; b < number_size; ++b) data += static_cast<char>((v >> (8 * b)) & 0xFF);
        }
        std::ofstream(dir / name, std::ios::binary) << data;
    }

    std::filesystem::path dir;
    Environment environment;
};

TEST_F(TerminfoTest, ColoursComeFromTheEntry) {
    EXPECT_EQ(terminfo_colours("colourful", environment), 256);
    EXPECT_EQ(terminfo_colours("mono", environment), 0);
    EXPECT_EQ(terminfo_colours("missing", environment), std::nullopt);
    EXPECT_EQ(terminfo_colours("../c/colourful", environment), std::nullopt);
}

TEST_F(TerminfoTest, MonochromeWhenAskedOrWhenTheTerminalHasNoColours) {
    const std::pair<Environment, bool> cases[] = {
        {{{"TERM", "colourful"}}, false},
        {{{"TERM", "colourful"}, {"NO_COLOR", "1"}}, true},
        {{{"TERM", "colourful"}, {"NO_COLOR", ""}}, false},
        {{{"TERM", "mono"}}, true},
        {{{"TERM", "dumb"}}, true},
        {{}, true},
        {{{"TERM", "unknown-to-terminfo"}}, false},
    };
    for (auto [extra, monochrome] : cases) {
        Environment env = environment;
        for (auto& [name, value] : extra) env[name] = value;
        EXPECT_EQ(wants_monochrome(env), monochrome) << (extra.count("TERM") ? extra["TERM"] : "no TERM");
    }
}

} // namespace
} // namespace quorel::host
