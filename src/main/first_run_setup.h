// SPDX-License-Identifier: MIT
// The first-run dialog: the upload and download paths and the protocols to offer, written to
// quorel.cfg.
#pragma once

#include "session/session.h"

namespace quorel {

struct SetupResult {
    Settings entered; // what the user chose, usable for this run whether or not it was written
    bool written = false;
};

// Runs the dialog on rows 1 to 23 and writes the file. When it cannot be written, says why on
// the screen and waits for a key.
SetupResult first_run_setup(Session& session);

// The twelve rows of the setup's protocol menu (51 characters each).
const std::vector<std::string>& setup_protocol_rows();

} // namespace quorel
