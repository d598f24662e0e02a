// SPDX-License-Identifier: MIT
#include "drivers/lib/send_list.h"

#include "contract/picked_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace quorel {

namespace {

// The longest list Quorel writes: most_picked_files DOS paths of at most 279 characters.
constexpr std::size_t most_list_bytes = 32u << 20;

std::optional<FileToSend> one_file(DosLookup& lookup, std::string_view dos_path, const NamedFile* listed,
                                   std::string& error) {
    auto host = lookup.file_to_send(dos_path, error);
    if (!host) return std::nullopt;
    // A listed file only while it is the very file the user tagged.
    if (listed) {
        if (auto why = named_file_mismatch(*listed, dos_path, *host)) {
            error = *why;
            return std::nullopt;
        }
    }
    struct stat st;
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

// A regular file of at most most_list_bytes, read without blocking and through no link.
std::optional<std::string> read_list_file(const std::string& path, struct stat& st) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) > most_list_bytes) {
        if (fd >= 0) ::close(fd);
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.resize(got);
    return text;
}

} // namespace

std::vector<std::string> names_refused(std::string_view target) {
    std::vector<std::string> names;
    const char* list_file = std::getenv(picked_list_variable);
    struct stat st;
    if (is_list_argument(target) && list_file) {
        if (const auto list = read_list_file(list_file, st)) {
            std::string_view rest = *list;
            while (!rest.empty() && names.size() < most_picked_files) {
                const auto end = rest.find('\n');
                if (const auto line = rest.substr(0, end); !line.empty()) names.emplace_back(line);
                rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            }
        }
    }
    if (names.empty()) names.emplace_back(target);
    return names;
}

std::optional<std::vector<FileToSend>> files_to_send(DosLookup& lookup, std::string_view target, std::string& error) {
    if (!is_list_argument(target)) {
        auto file = one_file(lookup, target, nullptr, error);
        if (!file) return std::nullopt;
        return std::vector<FileToSend>{*file};
    }
    const std::string_view list_name = target.substr(1);
    auto list_path = lookup.host_path(list_name, false, error);
    if (!list_path) return std::nullopt;
    // Only the list Quorel made for this run, beside the identities of its files.
    struct stat named {}, own {}, ids {};
    const auto list = read_list_file(*list_path, named);
    const bool made = !lookup.picked_list().empty() && ::stat(lookup.picked_list().c_str(), &own) == 0 &&
                      own.st_dev == named.st_dev && own.st_ino == named.st_ino;
    if (list && !made) {
        error = std::string(list_name) + " is not the list of files Quorel made for this run";
        return std::nullopt;
    }
    const auto identities = lookup.picked_identities().empty()
                                ? std::nullopt
                                : read_list_file(lookup.picked_identities(), ids);
    if (!list || !identities) {
        error = "the list of files " + std::string(list_name) + " cannot be read";
        return std::nullopt;
    }
    auto entries = read_picked_files(*list, *identities, error);
    if (!entries) return std::nullopt;
    std::vector<FileToSend> files;
    files.reserve(entries->size());
    for (const PickedEntry& entry : *entries) {
        const NamedFile listed{entry.dos_path, entry.host_path, entry.id};
        auto file = one_file(lookup, entry.dos_path, &listed, error);
        if (!file) return std::nullopt;
        files.push_back(std::move(*file));
    }
    return files;
}

} // namespace quorel
