// SPDX-License-Identifier: MIT
#include "host/terminal/terminal_traits.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
extern "C" { // the header declares C functions without saying so
#include <unibilium.h>
}
#include <unistd.h>
#include <vector>

namespace quorel::host {
namespace {

// Sets process variables for one test and puts the old values back after it.
class ScopedVariables {
public:
    // A null value unsets the variable, which is not the same as setting it to an empty text; the
    // optional keeps the two apart for the way back. The old value is copied into a string before
    // the change, because the pointer from getenv may no longer be good once setenv or unsetenv
    // has run.
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedVariables() {
        // Undoing goes from the newest entry to the oldest, so a variable set twice gets its first
        // value back. With LANG=C, then set to A, then to B, the saved values are C and A; the
        // loop writes A first and C last.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(LocaleIsUtf8, TheCharacterSetOfTheLocaleTheVariablesChoose) {
    // A null field leaves that variable unset. The rows show the order of precedence: LC_ALL beats
    // LC_CTYPE, which beats LANG, and an empty LC_ALL counts as not set, so the row with "" falls
    // through to LANG.
    struct Case {
        const char *lc_all, *lc_ctype, *lang;
        bool utf8;
    } cases[] = {
        {nullptr, nullptr, "C.UTF-8", true},
        {nullptr, nullptr, "C.utf8", true},
        {nullptr, nullptr, "C", false},
        {nullptr, nullptr, nullptr, false},
        {nullptr, "POSIX", "C.UTF-8", false},
        {nullptr, "C.UTF-8", "C", true},
        {"C", "C.UTF-8", nullptr, false},
        {"", nullptr, "C.UTF-8", true},
        // Named UTF-8 but not installed: the C library cannot work in it, so neither can we.
        {nullptr, nullptr, "xx_NOWHERE.UTF-8", false},
    };
    // Kept as a string, not as the returned pointer, since a later setlocale call may overwrite
    // the text it points to.
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    for (const Case& c : cases) {
        // Made anew in each round, so the variables of one case are put back before the next case
        // sets its own.
        ScopedVariables vars;
        vars.set("LC_ALL", c.lc_all);
        vars.set("LC_CTYPE", c.lc_ctype);
        vars.set("LANG", c.lang);
        EXPECT_EQ(locale_is_utf8(), c.utf8) << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-")
                                            << " " << (c.lang ? c.lang : "-");
        EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before) << "the program's locale is left alone";
    }
}

// A terminfo tree of our own, written by unibilium itself, found through TERMINFO.
class TerminfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test processes that run at the same time out of each other's
        // tree.
        dir = std::filesystem::temp_directory_path() / ("quorel-terminfo-" + std::to_string(::getpid()));
        // A terminfo directory tree files an entry under the first letter of its name. The names
        // written here begin with q, so one subdirectory is enough.
        std::filesystem::create_directories(dir / "q");
        write_entry("quorel-colourful", 256, true);
        // In terminfo a number of -1 means that the entry does not have the capability, so this
        // entry states no colours at all.
        write_entry("quorel-mono", -1, true);
        write_entry("quorel-nocup", 8, false);
        vars.set("TERMINFO", dir.c_str());
        // With these two pointed at a directory that does not exist, entries in the user's own
        // home or in a directory list from the caller's environment cannot answer in place of the
        // test tree.
        vars.set("TERMINFO_DIRS", "/nonexistent");
        vars.set("HOME", "/nonexistent");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void write_entry(const std::string& name, int colours, bool cursor_addressing) {
        unibi_term* entry = unibi_dummy();
        unibi_set_name(entry, name.c_str());
        unibi_set_num(entry, unibi_max_colors, colours);
        if (cursor_addressing) unibi_set_str(entry, unibi_cursor_address, "\033[%i%p1%d;%p2%dH");
        // The first dump has no buffer and just returns the size needed; the second fills a buffer
        // of that size.
        std::vector<char> bytes(unibi_dump(entry, nullptr, 0));
        unibi_dump(entry, bytes.data(), bytes.size());
        unibi_destroy(entry);
        std::ofstream(dir / "q" / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path dir;
    // A member rather than a local of SetUp, so the variables hold through the test body. They go
    // back when the fixture is destroyed, which is after TearDown has removed the tree.
    ScopedVariables vars;
};

TEST_F(TerminfoTest, ColoursAndCursorAddressingComeFromTheEntry) {
    const auto colourful = read_terminfo("quorel-colourful");
    ASSERT_TRUE(colourful);
    EXPECT_EQ(colourful->colours, 256);
    EXPECT_TRUE(colourful->cursor_addressing);
    const auto mono = read_terminfo("quorel-mono");
    ASSERT_TRUE(mono);
    // The missing number comes out as 0 and not as terminfo's -1.
    EXPECT_EQ(mono->colours, 0);
    const auto nocup = read_terminfo("quorel-nocup");
    ASSERT_TRUE(nocup);
    EXPECT_FALSE(nocup->cursor_addressing);
    EXPECT_EQ(read_terminfo("quorel-missing"), std::nullopt);
    // A name with path parts in it gives no entry, just as an unknown name does.
    EXPECT_EQ(read_terminfo("../q/quorel-colourful"), std::nullopt);
}

TEST_F(TerminfoTest, MonochromeWhenAskedOrWhenTheTerminalHasNoColours) {
    // NO_COLOR counts when it has a text, so the empty one changes nothing. A missing TERM means
    // monochrome, but a type that terminfo does not know is taken to have colours.
    const std::pair<Environment, bool> cases[] = {
        {{{"TERM", "quorel-colourful"}}, false},
        {{{"TERM", "quorel-colourful"}, {"NO_COLOR", "1"}}, true},
        {{{"TERM", "quorel-colourful"}, {"NO_COLOR", ""}}, false},
        {{{"TERM", "quorel-mono"}}, true},
        {{{"TERM", "dumb"}}, true},
        {{}, true},
        {{{"TERM", "unknown-to-terminfo"}}, false},
    };
    // The pair is copied, not bound by const reference, because operator[] on the map needs a map
    // it may change.
    for (auto [env, monochrome] : cases)
        EXPECT_EQ(wants_monochrome(env), monochrome) << (env.count("TERM") ? env["TERM"] : "no TERM");
}

TEST_F(TerminfoTest, TerminalThatCannotPlaceTheCursorIsNamed) {
    const char* needs = "; Quorel needs a terminal that can, such as xterm or linux";
    // A reason is given just for "dumb" and for an entry that lacks cursor addressing. An unknown
    // or empty type yields nullopt, so the lack of an entry does not stop the program.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"dumb", "quorel: the terminal (TERM=dumb) cannot move its cursor" + std::string(needs)},
        {"quorel-nocup", "quorel: the terminal type quorel-nocup has no cursor addressing" + std::string(needs)},
        {"quorel-colourful", std::nullopt},
        {"quorel-mono", std::nullopt},
        {"unknown-to-terminfo", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [term, reason] : cases) EXPECT_EQ(terminal_cannot_show({{"TERM", term}}), reason) << term;
}

} // namespace
} // namespace quorel::host
