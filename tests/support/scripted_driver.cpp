// SPDX-License-Identifier: MIT
#include "support/scripted_driver.h"

#include <algorithm>

namespace quorel::test {

// Plays a scripted driver run on the virtual clock. Tests queue bytes or records by time and may
// set an end; exec_watched then feeds the steps that are due to the watch, ticks it and moves the
// clock on by 50 ms until the watch or the script ends the run.
ScriptedDriverDos& ScriptedDriverDos::bytes_at(std::uint64_t ms, std::string bytes) {
    steps_.push_back({ms, std::move(bytes)});
    // Stable, so steps with the same time are reported in the order they were added.
    std::stable_sort(steps_.begin(), steps_.end(), [](const Step& a, const Step& b) { return a.ms < b.ms; });
    return *this;
}

ScriptedDriverDos& ScriptedDriverDos::record_at(std::uint64_t ms, const ProgressRecord& record) {
    return bytes_at(ms, encode_progress(record));
}

ScriptedDriverDos& ScriptedDriverDos::ends_at(std::uint64_t ms) {
    end_ms_ = ms;
    end_set_ = true;
    return *this;
}

ExecResult ScriptedDriverDos::exec_watched(std::string_view name, const std::vector<std::string>&, DriverWatch& watch,
                                           std::optional<std::size_t>) {
    constexpr std::uint64_t tick_ms = 50;
    const std::uint64_t start = clock_.now;
    // Without ends_at, a last step at 250 ends the run at 350, and an empty script ends at 100.
    const std::uint64_t end = end_set_ ? end_ms_ : (steps_.empty() ? 0 : steps_.back().ms) + 100;
    std::size_t next = 0;
    for (;;) {
        // Steps wait for the next tick: one set for 120 ms is delivered at 150.
        const std::uint64_t since = clock_.now - start;
        while (next < steps_.size() && steps_[next].ms <= since) watch.progress(steps_[next++].bytes);
        ++ticks;
        // Asked before the end time is checked, so a stop on the last tick still counts as the
        // watch's.
        if (watch.tick()) {
            ended_by_watch = true;
            break;
        }
        if (after_tick) after_tick(clock_.now - start);
        if (clock_.now - start >= end) break;
        clock_.now += tick_ms;
    }
    ended_at_ms = clock_.now - start;
    ExecResult out = result;
    if (out.program.empty()) out.program = std::string(name);
    return out;
}

std::optional<std::string> ScriptedDriverDos::getenv(std::string_view name) {
    if (auto it = environment.find(std::string(name)); it != environment.end()) return it->second;
    return ForwardingDos::getenv(name);
}

} // namespace quorel::test
