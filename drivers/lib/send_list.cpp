// SPDX-License-Identifier: MIT
#include "drivers/lib/send_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorel {

namespace {

// A list of exactly 1048576 bytes is still read; one byte more is refused before any memory is set
// aside for it.
constexpr std::size_t most_list_bytes = 1u << 20;

std::optional<FileToSend> one_file(DosLookup& lookup, std::string_view dos_path, std::string& error) {
    auto host = lookup.file_to_send(dos_path, error);
    if (!host) return std::nullopt;
    struct stat st;
    // Only a regular file passes, so a directory or a device is refused here. The size returned at
    // the end is the one seen at this moment.
    if (::stat(host->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = std::string(dos_path) + " is not a file";
        return std::nullopt;
    }
    if (::access(host->c_str(), R_OK) != 0) {
        error = std::string(dos_path) + " cannot be read";
        return std::nullopt;
    }
    return FileToSend{std::string(dos_path), *host, static_cast<std::uint64_t>(st.st_size)};
}

} // namespace

std::optional<std::vector<FileToSend>> files_to_send(DosLookup& lookup, std::string_view target, std::string& error) {
    // A lone "@" is too short to be a list and is looked up as a path.
    if (!is_list_argument(target)) {
        auto file = one_file(lookup, target, error);
        if (!file) return std::nullopt;
        return std::vector<FileToSend>{*file};
    }
    const std::string_view list_name = target.substr(1);
    auto list_path = lookup.host_path(list_name, false, error);
    if (!list_path) return std::nullopt;
    // O_NONBLOCK keeps the open from waiting on a FIFO; the fstat after it then refuses whatever
    // is not a regular file.
    const int fd = ::open(list_path->c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > most_list_bytes) {
        if (fd >= 0) ::close(fd);
        error = "the list of files " + std::string(list_name) + " cannot be read";
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    const ssize_t got = ::read(fd, text.data(), text.size());
    ::close(fd);
    // A failed read leaves the text empty, so it ends below as a list that names no file.
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    std::vector<FileToSend> files;
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // The last line may lack its newline: "A\r\nB" gives "A\r", cut to "A", and then "B" with
        // nothing left over.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        auto file = one_file(lookup, line, error);
        // One bad line fails the whole list, and the files already found are dropped with it.
        if (!file) return std::nullopt;
        files.push_back(std::move(*file));
    }
    if (files.empty()) {
        error = "the list of files " + std::string(list_name) + " names no file";
        return std::nullopt;
    }
    return files;
}

} // namespace quorel
