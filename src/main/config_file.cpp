// SPDX-License-Identifier: MIT
#include "main/config_file.h"

namespace quorel {

// Writes and reads the settings file, whose fixed header is followed by text lines. Writing builds
// all the bytes in memory, puts them in a fresh temporary file and renames that only after both
// write and close succeed. Reading goes through ConfigLineReader, which starts at the handle's
// current position and reads ahead in blocks, so the handle must not be moved while lines are
// being taken.
std::string config_contents(const Settings& settings) {
    std::string bytes = "Quorel protocol configuration file";
    bytes += '\x1A'; // the DOS end-of-text mark: "type quorel.cfg" shows only the header
    // The header text is 34 characters and the mark sits at offset 34, so the version begins at 35
    // and the first line at 39; a change of wording must keep config_version_offset and
    // config_lines_offset true.
    bytes += config_version;
    bytes += settings.letters + '\n';
    bytes += settings.upload_path + '\n';
    bytes += settings.download_path + '\n';
    return bytes;
}

namespace {

// Creates the first temporary name that is free; never opens a file that exists.
int create_temporary(Dos& dos, std::string& name, int& handle) {
    // Starting from file_exists lets the loop run its first try; any other error stops it at once,
    // and a hundred taken names return file_exists.
    int error = dos_error::file_exists;
    for (int i = 0; i < config_temporary_tries && error == dos_error::file_exists; ++i) {
        name = std::string(config_temporary_stem) + static_cast<char>('0' + i / 10) +
               static_cast<char>('0' + i % 10) + ".TMP";
        error = dos.create_new(name, handle);
    }
    return error;
}

} // namespace

int write_config(Dos& dos, const Settings& settings) {
    const std::string bytes = config_contents(settings);
    std::string temporary;
    int handle = -1;
    int error = create_temporary(dos, temporary, handle);
    if (error != dos_error::none) return error;
    std::size_t done = 0;
    error = dos.write(handle, bytes.data(), bytes.size(), done);
    // A short write without an error code means the disk had no room left.
    if (error == dos_error::none && done != bytes.size()) error = dos_error::disk_full;
    // The handle is closed even after a failed write, and the earlier error wins over one from
    // closing.
    const int close_error = dos.close(handle);
    if (error == dos_error::none) error = close_error;
    if (error == dos_error::none) error = dos.rename(temporary, config_name);
    if (error != dos_error::none) dos.remove(temporary);
    return error;
}

bool ConfigLineReader::fill() {
    if (at_end_) return false;
    std::size_t done = 0;
    // A read error ends the lines just as the end of the file does.
    if (dos_.read(handle_, buffer_, sizeof buffer_, done) != dos_error::none || done == 0) {
        at_end_ = true;
        return false;
    }
    length_ = done;
    position_ = 0;
    return true;
}

std::optional<std::string> ConfigLineReader::next_line() {
    std::string line;
    bool any = false;
    // A longer line is not lost: its remainder comes back from the next call.
    while (line.size() < config_line_buffer - 1) {
        if (position_ == length_ && !fill()) break;
        const char c = buffer_[position_++];
        any = true;
        line += c;
        if (c == '\n') break;
    }
    // An empty line has still read its line feed, so it returns an empty string and not nullopt.
    if (!any) return std::nullopt;
    // The program keeps its values as C strings: a NUL byte is where the value stops.
    if (const auto nul = line.find('\0'); nul != std::string::npos) line.resize(nul);
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    else if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

bool config_version_matches(Dos& dos, int handle) {
    std::int64_t position = 0;
    if (dos.seek(handle, config_version_offset, SeekFrom::start, position) != dos_error::none) return false;
    char version[4] = {};
    std::size_t done = 0;
    if (dos.read(handle, version, sizeof version, done) != dos_error::none) return false;
    // A file too short to hold all four characters does not match.
    return done == sizeof version && std::string_view(version, sizeof version) == config_version;
}

} // namespace quorel
