// SPDX-License-Identifier: MIT
// The test machine's side of a watched driver run: instead of a process, a script of what the
// driver reports and when, played against the program's watch on the virtual clock, in the
// host's rhythm (a tick every 50 ms). Every other DOS call goes to the real drives.
#pragma once

#include "contract/progress_record.h"
#include "support/forwarding_dos.h"
#include "support/test_machine.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quorel::test {

class ScriptedDriverDos : public ForwardingDos {
public:
    ScriptedDriverDos(Dos& real, VirtualClock& clock) : ForwardingDos(real), clock_(clock) {}

    // Bytes the driver writes to its progress descriptor `ms` after its start.
    ScriptedDriverDos& bytes_at(std::uint64_t ms, std::string bytes);
    ScriptedDriverDos& record_at(std::uint64_t ms, const ProgressRecord& record);
    // The driver ends by itself `ms` after its start (default: 100 ms after the last step).
    ScriptedDriverDos& ends_at(std::uint64_t ms);

    ExecResult exec_watched(std::string_view name, const std::vector<std::string>& args, DriverWatch& watch,
                            std::optional<std::size_t> picked = std::nullopt) override;
    std::optional<std::string> getenv(std::string_view name) override;

    ExecResult result;                                   // what the run gives back
    std::map<std::string, std::string> environment;      // answers getenv before the real DOS
    std::function<void(std::uint64_t ms)> after_tick;    // after each tick, the time since the start
    bool ended_by_watch = false;                         // the watch asked for the end
    std::uint64_t ended_at_ms = 0;                       // when the run ended, since its start
    int ticks = 0;

private:
    struct Step {
        std::uint64_t ms;
        std::string bytes;
    };
    VirtualClock& clock_;
    std::vector<Step> steps_;
    std::uint64_t end_ms_ = 0;
    bool end_set_ = false;
};

} // namespace quorel::test
