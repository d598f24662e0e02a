// SPDX-License-Identifier: MIT
// C-Kermit's brief transaction log, one line a file:
//
//   20261226,02:08:40,RECV,/path/of/file,30000,binary,OK,"0.005sec 6000000cps"
//
// A file counts as received only when its line says OK for exactly its path and its size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quorel {

struct KermitTransaction {
    std::uint64_t size = 0;
    bool ok = false;
};

// The last line for each path and direction ("RECV" or "SEND"), keyed by DIRECTION + ',' +
// path. A line that does not hold every field is skipped.
std::unordered_map<std::string, KermitTransaction> parse_kermit_transactions(std::string_view log);

// Whether the log has `path` received whole with `size` bytes.
bool kermit_received_whole(const std::unordered_map<std::string, KermitTransaction>& log, std::string_view path,
                           std::uint64_t size);

// Whether the log has `path` sent whole.
bool kermit_sent_whole(const std::unordered_map<std::string, KermitTransaction>& log, std::string_view path);

} // namespace quorel
