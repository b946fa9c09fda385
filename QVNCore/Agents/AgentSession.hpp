#pragma once
// One coding-agent session: the process tree of a harness process that no
// process of the same harness started, as one scan of the table found it.

#include "QVNCore/Agents/AgentHarness.hpp"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qvn {

struct AgentSession {
    std::string id;
    pid_t rootPid = 0;
    std::optional<std::chrono::system_clock::time_point> startedAt;
    AgentHarness harness = AgentHarness::unknown;
    std::string executable;
    std::string projectPath; // canonical; "" when the working folder cannot be read
    std::string projectName;
    std::string sourceName; // the app that launched the session, never empty
    std::optional<std::string> sourceBundleId;
    std::vector<pid_t> pids; // the root and its descendants, ascending
    double cpu = 0;
    std::int64_t memoryMB = 0;

    bool operator==(const AgentSession&) const = default;

    // "<root pid>:<whole seconds since 1970>", the seconds truncated toward
    // zero and 0 without a start time. Rules and table rows key on it.
    static std::string identifier(pid_t rootPid,
                                  std::optional<std::chrono::system_clock::time_point> startedAt);
};

} // namespace qvn
