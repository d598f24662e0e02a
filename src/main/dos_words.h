// SPDX-License-Identifier: MIT
// DOS error codes said the way a user reads them.
#pragma once

#include <string>

namespace quorel {

std::string dos_error_words(int error);

} // namespace quorel
