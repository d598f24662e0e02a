// SPDX-License-Identifier: MIT
// Command lines of any bytes for the built-in copy and del (cut from the input at line feeds;
// the first byte says whether every question is answered Yes or No) over a small drive with
// a link out of it. No file outside the drive changes; every file on the drive holds the whole
// contents of a file that was there before (a copy is never cut short, no partial copy stays);
// answered No, no file is overwritten.
#include "fuzz_support.h"
#include "host/drives/drive_view.h"
#include "host/process/command_interpreter.h"
#include "platform/video.h"

#include <sys/stat.h>

#include <map>
#include <set>

namespace fs = std::filesystem;
using namespace quorel;

namespace {

using Contents = std::map<std::string, std::string>; // relative path to bytes

const Contents original_drive = {
    {"FILE1.TXT", "one"},
    {"two.dat", "two two"},
    {"Long Name.txt", "a long name"},
    {"RO.TXT", "read only"},
    {".hidden", "hidden file"},
    {"SUB/INNER.TXT", "inner"},
    {"SUB/more data.bin", std::string("\0\1\2binary", 9)},
};
const Contents original_outside = {{"OUTSIDE.TXT", "outside"}};

Contents files_under(const fs::path& dir) {
    Contents found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_symlink(ec)) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(ec)) found[fs::relative(it->path(), dir).string()] = fuzz::read_bytes(it->path());
    }
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const bool answer_yes = data[0] & 1;
    std::vector<std::string> lines = fuzz::split(input.substr(1), '\n');
    if (lines.size() > 4) lines.resize(4);

    const fs::path base = fuzz::scratch_directory() / "command";
    fuzz::empty_directory(base);
    const fs::path drive = base / "c", outside = base / "outside";
    fs::create_directories(drive / "SUB");
    fs::create_directories(outside);
    for (const auto& [name, bytes] : original_drive) fuzz::write_bytes(drive / name, bytes);
    for (const auto& [name, bytes] : original_outside) fuzz::write_bytes(outside / name, bytes);
    fs::permissions(drive / "RO.TXT", fs::perms::owner_write, fs::perm_options::remove);
    fs::create_directory_symlink("../outside", drive / "OUT");

    std::set<std::string> whole_contents;
    for (const auto& [name, bytes] : original_drive) whole_contents.insert(bytes);

    Video video;
    fuzz::SteadyKeyboard keyboard(KeyEvent{static_cast<std::uint8_t>(answer_yes ? 'y' : 'n'), 0});
    DriveView view({{2, drive.string()}}, drive.string());
    fuzz::check(view.error().empty(), "the drive does not stand: " + view.error(), input);
    for (const std::string& line : lines) run_dos_command(line, view, video, keyboard);

    fuzz::check(files_under(outside) == original_outside, "a file outside the drive changed", input);
    for (const auto& [name, bytes] : files_under(drive)) {
        fuzz::check(whole_contents.count(bytes) == 1, name + " holds bytes no file held before", input);
        if (!answer_yes && original_drive.count(name))
            fuzz::check(bytes == original_drive.at(name), name + " was overwritten though the answer was No", input);
    }
    fuzz::check(fuzz::read_bytes(drive / "RO.TXT") == "read only", "the read-only file changed", input);
    return 0;
}
