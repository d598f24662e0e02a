// SPDX-License-Identifier: MIT
#include "session/paths.h"

#include <cctype>

namespace quorel {
namespace {

char drive_letter(int drive) { return static_cast<char>('A' + drive); }

// The drive number of a letter, or -1 for a character that names no drive.
int drive_of(char letter) {
    const int upper = std::toupper(static_cast<unsigned char>(letter));
    return upper >= 'A' && upper <= 'Z' ? upper - 'A' : -1;
}

// Whether `path` can be made the current directory of its drive; the current drive's own
// directory is put back afterwards (another drive keeps `path` as its current one).
int check_directory(Dos& dos, const std::string& path, const std::string& remembered) {
    if (dos.change_directory(path) != dos_error::none) return path_bad_directory;
    dos.change_directory(remembered);
    return path_valid;
}

// A drive letter and a colon alone: the drive must exist.
int check_drive(Dos& dos, char letter, int remembered_drive, const std::string& remembered) {
    const int drive = drive_of(letter);
    if (drive == remembered_drive) return path_valid;
    if (drive < 0) return path_bad_drive;
    dos.select_drive(drive);
    if (dos.current_drive() != drive) return path_bad_drive;
    dos.select_drive(remembered_drive);
    dos.change_directory(remembered);
    return path_valid;
}

} // namespace

int validate_path(Dos& dos, std::string& path) {
    const std::string remembered = dos.getcwd();
    const int remembered_drive = dos.current_drive();
    const std::string current_drive_prefix = {drive_letter(remembered_drive), ':'};

    if (path.empty()) {
        path = current_drive_prefix;
        return path_valid;
    }
    if (path[0] == '\\') {
        path.insert(0, current_drive_prefix);
        return check_directory(dos, path, remembered);
    }
    if (path.size() < 2 || path[1] != ':') return path_not_absolute;
    if (path.size() == 2) return check_drive(dos, path[0], remembered_drive, remembered);
    if (path[2] != '\\') path.insert(2, 1, '\\'); // "E:FILES" means "E:\FILES"
    return check_directory(dos, path, remembered);
}

} // namespace quorel
