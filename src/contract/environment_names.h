// SPDX-License-Identifier: MIT
// The environment through which Quorel and its drivers speak: what each variable names, and
// who sets it. Quorel sets every one of them for a driver run; a driver reads only these.
#pragma once

namespace quorel {

// The drives Quorel sees, as LETTER=DIRECTORY pairs ("C=/;D=/srv"): the driver turns the DOS
// paths of its command line into host paths over them.
inline constexpr const char* drives_variable = "QUOREL_DRIVES";

// The host devices behind COM1 and COM2 (default /dev/ttyS0 and /dev/ttyS1).
inline constexpr const char* com1_variable = "QUOREL_COM1";
inline constexpr const char* com2_variable = "QUOREL_COM2";

// The file a driver appends one result line to for each file it sent or received (see
// transfer_log_line.h). The user's own file when set to one, else a private file of the run.
inline constexpr const char* transfer_log_variable = "DSZLOG";

// A private file of the run where the driver leaves why it refused or failed (see note.h).
inline constexpr const char* note_variable = "QUOREL_NOTE";

// The number of a descriptor the driver writes its progress records to (see
// progress_record.h); unset when nobody reads them.
inline constexpr const char* progress_variable = "QUOREL_PROGRESS";

// A private file of the run where the driver keeps the tools' own text, made safe and bounded,
// for Transfer Complete to show; unset when the text is to go to standard error.
inline constexpr const char* messages_variable = "QUOREL_MESSAGES";

// The file the user picked, as the command line names it (its DOS path), the host file behind
// it when it was picked, and that file's "DEVICE:INODE": the driver sends that very file or
// none (see picked_file.h).
inline constexpr const char* picked_dos_variable = "QUOREL_FILE";
inline constexpr const char* picked_host_variable = "QUOREL_FILE_HOST";
inline constexpr const char* picked_id_variable = "QUOREL_FILE_ID";

} // namespace quorel
