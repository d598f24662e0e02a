// SPDX-License-Identifier: MIT
// A chain of directories deeper than any host path can name (PATH_MAX): listing, copy, del
// and the attributes work at its bottom as at its top. Thirty directories of 250-character
// names make a host path of 7,500 characters (a chain of thousands of short names is as deep
// to the program, and slow to make and remove).
#include "support/deep_chain.h"
#include "support/dos_fixture.h"

#include <climits>

namespace quorel::test {
namespace {

struct DeepTree : DosFixture {
    static constexpr int depth = 30;
    DeepChain chain{c, std::string(250, 'd'), depth}; // removed before the drives' directories
};

TEST_F(DeepTree, TheBottomIsListedCopiedDeletedAndToggled) {
    chain.write("deep.txt", "at the bottom");
    ASSERT_GT(chain.host_length(), static_cast<std::size_t>(PATH_MAX));
    Dos& dos = this->dos();
    FindRecord record;
    ASSERT_EQ(dos.find_first("\\*.*", 0x10, record), dos_error::none);
    std::string bottom; // in the aliases the browser shows
    for (int level = 0; level < depth; ++level)
        bottom += "\\" + std::string(record.name); // each directory's only one: the same alias
    ASSERT_EQ(dos.find_first(bottom + "\\*.*", 0x27, record), dos_error::none) << "the bottom lists nothing";
    EXPECT_STREQ(record.name, "DEEP.TXT");
    EXPECT_EQ(record.size, 13u);

    dos.run_command("copy " + bottom + "\\DEEP.TXT D:");
    EXPECT_EQ(read_file(d / "deep.txt"), "at the bottom");
    dos.run_command("copy D:\\DEEP.TXT " + bottom + "\\COPY.TXT");
    EXPECT_TRUE(chain.exists("COPY.TXT")) << screen_dump(machine.video);

    EXPECT_EQ(dos.set_attributes(bottom + "\\DEEP.TXT", dos_attr::read_only), dos_error::none);
    EXPECT_EQ(chain.mode("deep.txt") & 0222, 0u);
    std::uint8_t attribute = 0;
    EXPECT_EQ(dos.get_attributes(bottom + "\\DEEP.TXT", attribute), dos_error::none);
    EXPECT_TRUE(attribute & dos_attr::read_only);
    EXPECT_EQ(dos.set_attributes(bottom + "\\DEEP.TXT", 0), dos_error::none);
    EXPECT_NE(chain.mode("deep.txt") & 0200, 0u);

    dos.run_command("del " + bottom + "\\DEEP.TXT");
    EXPECT_FALSE(chain.exists("deep.txt"));
}

} // namespace
} // namespace quorel::test
