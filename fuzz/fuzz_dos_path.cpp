// SPDX-License-Identifier: MIT
// DOS paths of any bytes (cut from the input at line feeds) over two drives whose tree holds
// a link out of the drive, a link loop, aliases and a deep directory. Whatever a path resolves
// to lies inside its drive's root and is reached without following a link to a directory;
// validate_path leaves the current drive and its directory as they were and gives back a
// path that names its drive.
#include "fuzz_support.h"
#include "host/drives/drive_view.h"
#include "host/dos/host_dos.h"
#include "host/drives/host_path.h"
#include "session/paths.h"
#include "support/test_machine.h"

#include <climits>
#include <cstdlib>
#include <memory>

namespace fs = std::filesystem;
using namespace quorel;

namespace {

// Resolves each path of the input against a fixed tree of two drives and checks that no result
// leaves its drive. The tree is built once per process and shared by all inputs, while each input
// gets its own DriveView and its own Dos. The paths of one input run in order on the same view, so
// a successful directory change by one path is the starting point of the next. Check looks at the
// resolving calls of the view, and check_validate_path then takes the same paths through
// validate_path.
struct Tree {
    fs::path base, c, d;
    std::string c_real, d_real;
    Tree() {
        base = fuzz::scratch_directory() / "tree";
        c = base / "c";
        d = base / "d";
        fs::create_directories(c / "SUB" / "long directory name" / "deeper");
        fs::create_directories(c / "Docs");
        fs::create_directories(d / "ARCHIVE");
        fs::create_directories(base / "outside");
        fuzz::write_bytes(c / "README.TXT", "readme");
        fuzz::write_bytes(c / "a rather long file name.text", "long");
        fuzz::write_bytes(c / "SUB" / "data.bin", "data");
        fuzz::write_bytes(base / "outside" / "SECRET.TXT", "secret");
        // The target is relative to the link's own directory c, so it leads to base/outside,
        // beside the drive and not in it.
        fs::create_directory_symlink("../outside", c / "OUT");
        // LOOP points to SUB itself, so SUB/LOOP/LOOP can go on without end while staying inside
        // the drive.
        fs::create_directory_symlink(".", c / "SUB" / "LOOP");
        fs::create_symlink("README.TXT", c / "LINK.TXT");
        // realpath needs the directories to exist, so the roots are taken after they are made.
        c_real = real(c);
        d_real = real(d);
    }
    static std::string real(const fs::path& p) {
        char buffer[PATH_MAX];
        // Empty when the path does not resolve, for instance because it does not exist.
        return ::realpath(p.c_str(), buffer) ? buffer : "";
    }
};

const Tree& tree() {
    // Built at the first call only: a second run of the constructor would throw on the links that
    // already exist.
    static Tree t;
    return t;
}

bool inside(const std::string& root, const std::string& path) {
    // The slash after the root matters: with root /t/c, /t/c/SUB is inside but /t/c2 is not,
    // though it begins with the same text. This compares text only, so /t/c/../outside would pass;
    // directory() covers that by following links and checking the parts.
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

struct Check {
    DriveView& view;
    std::string_view input;

    // Any number but 3 gives the root of drive 2, so directory() checks the number first.
    const std::string& root_of(int drive) const { return drive == 3 ? tree().d_real : tree().c_real; }

    // A resolved directory is within its drive, both as written and once every link is followed.
    void directory(const DirectoryPlace& place, const std::string& what) const {
        fuzz::check(place.drive == 2 || place.drive == 3, what + ": a place on no drive", input);
        const std::string host = view.host_path(place);
        fuzz::check(inside(root_of(place.drive), host), what + ": " + host + " is outside its drive", input);
        // A place at c/OUT passes the text check above, but its real path is base/outside and
        // fails here. A path that no longer resolves is skipped.
        const std::string real = Tree::real(host);
        if (!real.empty())
            fuzz::check(inside(root_of(place.drive), real), what + ": " + host + " leads out of its drive", input);
        // A part such as ".." or one holding a slash could climb out of the root while the joined
        // text still begins with it.
        for (const std::string& part : place.parts)
            fuzz::check(!part.empty() && part != "." && part != ".." && part.find('/') == std::string::npos,
                        what + ": a place part \"" + part + "\"", input);
    }

    void path(const std::string& dos_path) const {
        DirectoryPlace place;
        if (view.resolve_directory(dos_path, place) == dos_error::none) {
            directory(place, "resolve_directory(" + dos_path + ")");
            std::error_code ec;
            fuzz::check(fs::is_directory(view.host_path(place), ec), "resolve_directory(" + dos_path + ") is no directory",
                        input);
        }
        std::string last;
        DirectoryPlace parent;
        if (view.resolve_parent(dos_path, parent, last) == dos_error::none) {
            directory(parent, "resolve_parent(" + dos_path + ")");
            fuzz::check(last.find('\\') == std::string::npos && last.find('/') == std::string::npos,
                        "resolve_parent(" + dos_path + ") left a separator in \"" + last + "\"", input);
        }
        FoundEntry found;
        DirectoryPlace entry_place;
        if (view.resolve_entry(dos_path, entry_place, found) == dos_error::none) {
            directory(entry_place, "resolve_entry(" + dos_path + ")");
            // The directory found is checked as a place of its own, so a link such as OUT reported
            // as a directory is caught by its real path. An empty name is left out, as it would
            // fail the check on empty parts.
            if (found.is_directory && !found.host_name.empty()) {
                DirectoryPlace inner = entry_place;
                inner.parts.push_back(found.host_name);
                directory(inner, "resolve_entry(" + dos_path + ") directory");
            }
        }
        // The path may name either drive, so a result inside either root is accepted; a failure
        // has to give its reason.
        for (bool as_directory : {true, false}) {
            std::string error;
            if (auto host = host_path_of(view, dos_path, as_directory, &error)) {
                fuzz::check(inside(tree().c_real, *host) || inside(tree().d_real, *host),
                            "host_path_of(" + dos_path + ") is " + *host, input);
            } else {
                fuzz::check(!error.empty(), "host_path_of(" + dos_path + ") failed without a reason", input);
            }
        }
        // Comes last because it alone changes the view on purpose: the calls before it should see
        // the directories the previous path left. A path naming the other drive may change that
        // drive's directory but not the current drive, so both places are checked.
        const int drive = view.current_drive();
        if (view.change_directory(dos_path) == dos_error::none) {
            fuzz::check(view.current_drive() == drive, "change_directory(" + dos_path + ") changed the drive", input);
            for (int d : {2, 3}) directory(view.current_place(d), "after change_directory(" + dos_path + ")");
        }
    }
};

void check_validate_path(const std::vector<std::string>& paths, std::string_view input) {
    test::TestMachine machine;
    DosConfig config;
    config.drives[2] = tree().c.string();
    config.drives[3] = tree().d.string();
    // Starting in SUB and not in the root makes an unwanted move to the root show up in getcwd().
    config.working_directory = (tree().c / "SUB").string();
    std::unique_ptr<Dos> dos = make_host_dos(machine.video, machine.keyboard, machine.display, config);
    fuzz::check(dos != nullptr, "no drives", input);
    for (const std::string& typed : paths) {
        const std::string before = dos->getcwd();
        const std::string other_before = dos->current_directory(3);
        // validate_path may rewrite its argument, so it gets a copy and `typed` stays as it was
        // for the messages.
        std::string path = typed;
        const int result = validate_path(*dos, path);
        fuzz::check(result == path_valid || result == path_bad_directory || result == path_bad_drive ||
                        result == path_not_absolute,
                    "validate_path gave " + std::to_string(result), input);
        fuzz::check(dos->getcwd() == before, "validate_path(" + typed + ") moved from " + before + " to " + dos->getcwd(),
                    input);
        if (result == path_valid) {
            fuzz::check(path.size() >= 2 && path[1] == ':', "validate_path(" + typed + ") gave " + path, input);
            // getcwd() tells only of the current drive. D: is sent back to its earlier directory
            // so that the next path does not start from wherever this one left it; an empty
            // earlier directory means the root.
            dos->change_directory(other_before.empty() ? "D:\\" : "D:" + other_before);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> paths = fuzz::split(input, '\n');
    // At most 8 paths of 400 bytes each bound the work done for one input.
    if (paths.size() > 8) paths.resize(8);
    for (std::string& p : paths)
        if (p.size() > 400) p.resize(400);

    DriveView view({{2, tree().c.string()}, {3, tree().d.string()}}, (tree().c / "SUB").string());
    fuzz::check(view.error().empty(), "the drives do not stand: " + view.error(), input);
    // Check holds a reference to the view and a view of the input, so both must outlive it.
    const Check check{view, input};
    for (const std::string& p : paths) check.path(p);
    // Runs on a Dos of its own, so the directory changes made through `view` above do not reach
    // it.
    check_validate_path(paths, input);
    return 0;
}
