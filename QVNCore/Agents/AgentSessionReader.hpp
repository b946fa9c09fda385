#pragma once
// Finds the coding-agent sessions in the process table. Each call reads the
// table afresh and keeps nothing; it blocks on system calls, so callers on
// the main thread run it off that thread.

#include "QVNCore/Agents/AgentSession.hpp"
#include "QVNCore/Agents/LaunchingApp.hpp"
#include "QVNCore/Agents/ProcessCwd.hpp"
#include "QVNCore/Workload/ProcessEnvironment.hpp"
#include "QVNCore/Workload/ProcessListing.hpp"
#include "QVNCore/Workload/RecordTable.hpp"
#include "QVNCore/Process/ProcessTree.hpp"

#include <string_view>
#include <vector>

namespace qvn {

class AgentSessionReading {
public:
    virtual ~AgentSessionReading() = default;
    // By start time, a missing one first, then by root pid.
    virtual std::vector<AgentSession> sessions() const = 0;
};

// The four readers must outlive the reader. It reads another process's
// environment only to tell which app launched a session, and keeps nothing
// of it.
class LibprocAgentSessionReader final : public AgentSessionReading {
public:
    LibprocAgentSessionReader(const ProcessListing& listing, const ProcessTreeReading& tree,
                              const ProcessCwdReading& cwd, const ProcessEnvironmentReading& environment)
        : listing_(listing), tree_(tree), cwd_(cwd), environment_(environment) {}

    std::vector<AgentSession> sessions() const override;

    // The app that launched the session at `rootPid`: the signs in its
    // environment and project folder, else the outermost app bundle around
    // the root or its nearest ancestor inside one, else launchd.
    LaunchingApp sourceApp(pid_t rootPid, const RecordTable& records, std::string_view projectPath) const;

private:
    bool isNested(pid_t pid, AgentHarness harness, const std::map<pid_t, AgentHarness>& harnesses) const;
    AgentSession session(pid_t root, const ProcessRecord& record, AgentHarness harness,
                         const RecordTable& records) const;

    const ProcessListing& listing_;
    const ProcessTreeReading& tree_;
    const ProcessCwdReading& cwd_;
    const ProcessEnvironmentReading& environment_;
};

} // namespace qvn
