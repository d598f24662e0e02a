// SPDX-License-Identifier: MIT
// The entries of the drives' directories as DOS shows them: find first / find next, the
// attributes of a file or directory, and the names of the directories listed last, through
// which a driver's command line names the very file the user saw.
#pragma once

#include "host/drives/drive_view.h"
#include "host/drives/entry_lookups.h"
#include "host/drives/name_table.h"
#include "host/drives/named_file.h"
#include "platform/display.h"
#include "platform/dos.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorel {

class DosEntries {
public:
    // `drives` is the DOS facade's view and `display` the screen long listings keep presenting;
    // both outlive this.
    DosEntries(DriveView& drives, Display& display);
    ~DosEntries(); // closes the searches still open
    DosEntries(const DosEntries&) = delete;
    DosEntries& operator=(const DosEntries&) = delete;

    int find_first(std::string_view pattern, std::uint8_t mask, FindRecord& record);
    int find_next(FindRecord& record);
    int walk_directories(DirectoryWalk& walk);
    int get_attributes(std::string_view path, std::uint8_t& attribute);
    int set_attributes(std::string_view path, std::uint8_t attribute);

    // The file the DOS path of a driver's command line names, by the names the user saw listed.
    std::optional<NamedFile> named_file(const std::string& dos_path);

private:
    struct Search {
        std::uint32_t id = 0;
        int drive = 0;
        std::string directory; // host path
        int fd = -1;
        std::shared_ptr<const NameTable> table;
        std::size_t next = 0;
        int dots_left = 0; // "." and ".." still to come
        PlaceInfo place_info;
        std::string pattern;
        bool every_name = false; // the pattern matches every name: no name need be compared
        std::uint8_t mask = 0;
        bool stored_bits = false;
        // The entries looked up ahead, from `looked_from` on, and the length of the next run.
        std::vector<EntryLookup> looked;
        std::size_t looked_from = 0;
        std::size_t run = 64;
    };

    bool next_entry(Search& search, FindRecord& record);
    void fill(FindRecord& record, const Search& search, std::string_view dos_name, const struct stat& info,
              std::uint8_t attribute);
    void keep_shown(const std::string& directory, std::shared_ptr<const NameTable> table);
    void note_shown(const Search& search, const struct stat& info);

    DriveView* drives_;
    Display* display_;
    std::map<int, bool> stored_bits_;
    std::list<Search> searches_; // newest first
    // The names of the directories listed last, as the user saw them: a command line names a
    // file by the alias its line showed, even when a newer file has taken that alias since.
    struct Shown {
        std::string directory;
        std::shared_ptr<const NameTable> table;
        std::vector<std::pair<dev_t, ino_t>> files; // by table entry, of each one listed ({0, 0} none)
    };
    std::list<Shown> shown_; // newest first
    std::uint32_t next_search_id_ = 1;
};

} // namespace quorel
