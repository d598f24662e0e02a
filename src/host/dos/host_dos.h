// SPDX-License-Identifier: MIT
// The DOS services over the Linux file system: drives mapped to host directories, per-drive
// current directories, 8.3 names and aliases, find, attributes, free space, files, child
// programs and the built-in copy and del. The host and the test machine both use it. It only
// hands each call on: the drive view, the directory entries (find, attributes) and the files
// are host/drives', the programs host/process' (programs.h).
//
// How host things look from DOS:
// - A symbolic link to a file of the drive is that file; a link to a file outside the drive
//   (or on another file system), a link to a directory, a broken link, a device, pipe or
//   socket, and a directory on another mount are not on the drive at all (neither listed nor
//   opened, nor created, written or changed through).
// - Attributes: read-only is the owner's write permission (setting it takes every write
//   permission, clearing it gives the owner's back; DOS refuses writing, replacing and deleting
//   a read-only file for every user, root too). Hidden, system and archive live in
//   user.DOSATTRIB as "0x26"; a file without it has none of them. A name beginning with a dot
//   is hidden whatever is stored.
// - A directory that cannot be read lists nothing; its files still open by exact host name.
// - Names read once are trusted for later lookups as long as the path they give still opens
//   beneath the drive's root without links or other mounts; a name not found, or a path that
//   does not hold, makes every directory on the way be read again.
// - A child program is ended (SIGTERM) when the program dies while waiting for it, however it
//   dies; end_running_child() (host/process/child_process.h) ends it from a signal handler.
#pragma once

#include "platform/machine.h"

#include <map>
#include <memory>
#include <string>

namespace quorel {

struct DosConfig {
    // Drive (0-based, 2 = C:) to host directory (absolute, no trailing slash except "/").
    std::map<int, std::string> drives;
    // The host directory the program starts in; the current drive is the mapped drive whose
    // directory holds it (longest match), and that drive's current directory is set from it.
    std::string working_directory;
    // The environment: what getenv answers and what child programs receive (plus
    // QUOREL_DRIVES). Values such as QUOREL_COM1 are passed on as they are.
    std::map<std::string, std::string> environment;
};

// Nothing (and a reason in `error`) when the working directory lies outside every drive.
std::unique_ptr<Dos> make_host_dos(Video& video, Keyboard& keyboard, Display& display, DosConfig config,
                                   std::string* error = nullptr);

} // namespace quorel
