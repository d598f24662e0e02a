// SPDX-License-Identifier: MIT
// Receiving into a directory without trusting a name of the sender: the tool writes into a
// private directory made inside the download directory (on its file system), and each file it
// received whole is moved in with one rename that never replaces, under its name made safe
// (contract/reserved_names.h). Nothing the other side names is ever written in the download
// directory itself, so no name can be a link, a path, a dot name or one of Quorel's own
// files, and a file cut short never replaces or becomes a file there.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorel {

class ReceiveDirectory {
public:
    // Makes DIR/.quorel-receive.XXXXXX; `error` says why when it cannot.
    static std::optional<ReceiveDirectory> make(const std::string& directory, std::string& error);
    ReceiveDirectory(ReceiveDirectory&& other) noexcept;
    ReceiveDirectory& operator=(ReceiveDirectory&&) = delete;
    ~ReceiveDirectory(); // removes the private directory and whatever is left in it

    const std::string& path() const { return path_; } // the private directory, as a real path
    const std::string& target() const { return target_; }

    // The regular files waiting in the private directory, oldest change first.
    std::vector<std::string> waiting_files() const;

    // The size of a waiting file (nothing when it is not a regular file there).
    std::optional<std::uint64_t> size_of(const std::string& name) const;

    // Moves the waiting file `name` in under its safe name (`also_reserved`: other names it
    // may not take, in any case) with the mode 0666 less the umask; with `replace` an
    // existing regular file of that name is replaced in one rename, otherwise the next free
    // NAME.N is taken. The name it got, or nothing with the reason in `error`.
    std::optional<std::string> keep(const std::string& name, bool replace,
                                    const std::vector<std::string>& also_reserved, std::string& error);

    // Removes a waiting file that is not kept.
    void discard(const std::string& name);

private:
    ReceiveDirectory(std::string target, std::string path, int dir, int target_dir, mode_t mode)
        : target_(std::move(target)), path_(std::move(path)), dir_(dir), target_dir_(target_dir), mode_(mode) {}
    std::string target_;
    std::string path_;
    int dir_ = -1;
    int target_dir_ = -1;
    mode_t mode_ = 0644;
};

} // namespace quorel
