// SPDX-License-Identifier: MIT
#include "support/scenario.h"

#include "host/dos/host_dos.h"
#include "main/program.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quorel::test {

// Supplies the scratch directories, file helpers and set-up for running the whole program over
// real directories. A Scenario is filled in first, with its drives, environment and start
// directory; the first call to dos() turns these into DOS services, and run() makes that call
// itself if the test has not. Changes to those settings after that no longer reach the services.
TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "quorel-test.XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs the string's own writable buffer.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
    path_ = pattern;
}

TempDir::~TempDir() {
    // Errors go into `ec` because a destructor must not throw.
    std::error_code ec;
    // Give back permissions a test took away, so everything can be removed.
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Links are left out because fs::permissions follows them and would change the target. A
        // directory gets its permissions back before the iterator steps into it.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    ::chmod(path_.c_str(), 0700);
    fs::remove_all(path_, ec);
}

void write_file(const fs::path& file, std::string_view contents) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

// A file that cannot be opened reads as an empty string.
std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_recording_program(const fs::path& program, const fs::path& record, int status) {
    // The record is emptied first, so a run without arguments leaves an empty file rather than
    // none. Arguments `a` and `b c` give two lines, since "$@" keeps each one whole.
    std::string script = "#!/bin/sh\n: > '" + record.string() + "'\n"
                         "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record.string() + "'; done\n"
                         "exit " + std::to_string(status) + "\n";
    write_file(program, script);
    // This gives mode 0744; without the execute bit the script could not be started.
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

std::vector<std::string> read_lines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string config_bytes(std::string_view letters, std::string_view upload, std::string_view download) {
    std::string out = "Quorel protocol configuration file";
    // Appended apart from the digits that follow: inside one literal, the hex escape would take
    // them in as well.
    out += '\x1a';
    out += "0500";
    out.append(letters).append("\n").append(upload).append("\n").append(download).append("\n");
    return out;
}

Scenario::Scenario() : c_root(root.path() / "c") {
    fs::create_directory(c_root);
    environment["PATH"] = "/usr/local/bin:/usr/bin:/bin";
    environment["QUOREL_DRIVER_DIR"] = ""; // whatever this machine has installed is not run
}

Dos& Scenario::dos() {
    // The NoDos placeholder means that the services are not made yet; anything else is handed back
    // as it is.
    if (!dynamic_cast<NoDos*>(machine.dos.get())) return *machine.dos;
    DosConfig config;
    config.drives[2] = c_root.string();
    // Applied after C:, so an entry for drive 2 replaces c_root.
    for (const auto& [drive, dir] : extra_drives) config.drives[drive] = dir;
    config.working_directory = (start_in.empty() ? c_root : start_in).string();
    config.environment = environment;
    std::string error;
    auto dos = make_host_dos(machine.video, machine.keyboard, machine.display, config, &error);
    if (!dos) throw std::runtime_error("cannot make the drives: " + error);
    machine.dos = std::move(dos);
    return *machine.dos;
}

int Scenario::run(const std::vector<std::string>& args) {
    // Must come before machine(), which dereferences machine.dos while the placeholder may still
    // be there.
    dos();
    Machine m = machine.machine();
    return run_program(m, args, &line_refusal);
}

} // namespace quorel::test
