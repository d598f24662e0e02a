// SPDX-License-Identifier: MIT
// A chain of nested directories deeper than a host path can name (PATH_MAX), made and removed
// through directory descriptors, as std::filesystem cannot.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quorel::test {

class DeepChain {
public:
    // `depth` directories named `name`, one in the other, beneath `top`.
    DeepChain(const std::filesystem::path& top, const std::string& name, int depth);
    ~DeepChain(); // removes the chain and every file made in its deepest directory
    DeepChain(const DeepChain&) = delete;
    DeepChain& operator=(const DeepChain&) = delete;

    // The host path's length down to the deepest directory.
    std::size_t host_length() const { return top_.string().size() + depth_ * (name_.size() + 1); }
    void write(const std::string& file, std::string_view text);
    bool exists(const std::string& file) const;
    // The permission bits of a file of the deepest directory (0 when there is none).
    unsigned mode(const std::string& file) const;

private:
    std::filesystem::path top_;
    std::string name_;
    int depth_;
    int bottom_fd_ = -1;
};

} // namespace quorel::test
