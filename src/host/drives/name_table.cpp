#include "host/drives/name_table.h"

#include "host/drives/dos_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace quorel {

std::shared_ptr<const NameTable> read_name_table(int dir_fd) {
    int own = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0)
        return nullptr;
    DIR* dir = ::fdopendir(own);
    if (!dir) {
        ::close(own);
        return nullptr;
    }
    auto table = std::make_shared<NameTable>();
    while (dirent* d = ::readdir(dir)) {
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0)
            continue;
        table->entries.push_back(NameEntry{d->d_name, {}, d->d_type});
    }
    ::closedir(dir);
    auto& entries = table->entries;
    std::sort(entries.begin(), entries.end(),
              [](const NameEntry& a, const NameEntry& b) { return a.host < b.host; });
    std::vector<std::string_view> names;
    names.reserve(entries.size());
    for (const auto& e : entries)
        names.push_back(e.host);
    auto shown = dos_names_for(names);
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i].dos = std::move(shown[i]);
    return table;
}

const NameEntry* find_name(const NameTable& table, std::string_view typed) {
    const auto& entries = table.entries;
    auto exact = std::lower_bound(entries.begin(), entries.end(), typed,
                                  [](const NameEntry& e, std::string_view t) { return e.host < t; });
    if (exact != entries.end() && exact->host == typed)
        return &*exact;
    for (const auto& e : entries)
        if (equal_ignoring_case(e.dos, typed))
            return &e;
    for (const auto& e : entries)
        if (equal_ignoring_case(e.host, typed))
            return &e;
    return nullptr;
}

static std::int64_t ns(const timespec& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

std::shared_ptr<const NameTable> NameCache::table(int dir_fd) {
    struct stat st;
    if (::fstat(dir_fd, &st) != 0)
        return nullptr;
    std::int64_t mtime = ns(st.st_mtim), ctime = ns(st.st_ctim);
    for (auto it = slots_.begin(); it != slots_.end(); ++it) {
        if (it->dev != st.st_dev || it->ino != st.st_ino)
            continue;
        if (it->mtime_ns == mtime && it->ctime_ns == ctime) {
            slots_.splice(slots_.begin(), slots_, it);
            return slots_.front().table;
        }
        slots_.erase(it);
        break;
    }
    auto table = read_name_table(dir_fd);
    if (!table)
        return nullptr;
    // A directory changed a moment ago may change again within the same tick of the file
    // system's clock without a new time; such a table is not kept.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (ns(now) - std::max(mtime, ctime) < 200'000'000)
        return table;
    slots_.push_front(Slot{st.st_dev, st.st_ino, mtime, ctime, table});
    if (slots_.size() > capacity_)
        slots_.pop_back();
    return table;
}

} // namespace quorel
