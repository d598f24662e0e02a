// SPDX-License-Identifier: MIT
#include "main/dos_words.h"

#include "platform/dos.h"

namespace quorel {

// Turns a DOS error number into a phrase in lower case without a full stop, so that a caller can
// set it inside a sentence of its own, as the first-run setup does when its file cannot be
// written.
std::string dos_error_words(int error) {
    switch (error) {
    case dos_error::file_not_found: return "the file was not found";
    case dos_error::path_not_found: return "the directory was not found";
    case dos_error::too_many_open_files: return "too many files are open";
    case dos_error::access_denied: return "access was denied";
    case dos_error::invalid_handle: return "the file was not open";
    case dos_error::invalid_drive: return "there is no such drive";
    case dos_error::write_fault: return "the disk could not be written";
    case dos_error::disk_full: return "the disk is full";
    case dos_error::file_exists: return "a file of that name is in the way";
    // A code without a phrase keeps its number, so the user can still look it up.
    default: return "DOS error " + std::to_string(error);
    }
}

} // namespace quorel
