// SPDX-License-Identifier: MIT
// What the fuzz targets share: a scratch directory per process, a check that stops the run
// with a reason, and a way to cut the fuzzer's bytes into pieces.
#pragma once

#include "platform/keyboard.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorel::fuzz {

// A directory of this process's own, made on first use and removed when the process ends.
const std::filesystem::path& scratch_directory();

// Empties `dir` (made if missing), giving back permissions first.
void empty_directory(const std::filesystem::path& dir);

void write_bytes(const std::filesystem::path& file, std::string_view bytes);
std::string read_bytes(const std::filesystem::path& file);

// A broken promise: the reason and the input on standard error, then abort() so the fuzzer
// keeps the input.
[[noreturn]] void fail(const std::string& why, std::string_view input);
inline void check(bool holds, const std::string& why, std::string_view input) {
    if (!holds) fail(why, input);
}

// The bytes cut at every byte `separator`.
std::vector<std::string> split(std::string_view bytes, char separator);

// A keyboard that gives the same key for ever (the answer to every question).
class SteadyKeyboard : public Keyboard {
public:
    explicit SteadyKeyboard(KeyEvent key) : key_(key) {}
    bool key_ready() override { return true; }
    KeyEvent read_key() override {
        ++keys_read;
        return key_;
    }
    void set_mouse(bool) override {}
    int keys_read = 0;

private:
    KeyEvent key_;
};

} // namespace quorel::fuzz
