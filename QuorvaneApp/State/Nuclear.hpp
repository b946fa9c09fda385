#pragma once
// Nuclear: the one-press way out. It gives back everything the app changed
// (frozen apps, ice, app and agent scheduling, the keep-awake session),
// quits every regular app but this one, and shuts the Mac down or restarts
// it with `sudo -n /sbin/shutdown` under the password-less rule, which the
// first press installs with one administrator prompt.
//
// From the banner on, the run holds the shutting-down gate closed, so no
// timer stops or demotes an app again behind it; when the command fails the
// gate opens again (a quit requested meanwhile keeps it closed) and what was
// given back stays given back. The busy key "nuclear" makes a second press
// return at once. The run holds this part through its lifetime and ends
// without acting once it is gone. Main executor only.

#include "QuorvaneApp/State/AgentLeases.hpp"
#include "QuorvaneApp/State/AppContext.hpp"
#include "QuorvaneApp/State/NuclearMode.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QuorvaneApp/State/WorkloadControl.hpp"
#include "QVNCore/Async/Lifetime.hpp"
#include "QVNCore/Async/Task.hpp"
#include "platform/Workspace.hpp"

#include <functional>
#include <vector>

namespace qvn {

class Nuclear {
public:
    static constexpr Duration kQuitLimit = std::chrono::seconds(5);
    static constexpr Duration kQuitPoll = std::chrono::milliseconds(200);
    static constexpr Duration kCommandPause = std::chrono::milliseconds(500);
    static constexpr const char* kBusyKey = "nuclear";

    using Apps = std::vector<platform::RunningApplication>;

    // `runningApplications` lists the desktop's apps, as the sequence asks
    // them to quit.
    Nuclear(AppContext& context, SessionControl& session, WorkloadControl& workload, AgentLeases& leases,
            std::function<Apps()> runningApplications);
    Nuclear(const Nuclear&) = delete;
    Nuclear& operator=(const Nuclear&) = delete;

    // Never throws. On success the machine goes down; on failure the banner
    // says why.
    Task<void> runNuclear(NuclearMode mode);

private:
    using Self = LifetimeRef<Nuclear>;

    static Task<void> run(Self self, NuclearMode mode);
    // Installs the rule when it is missing; false, with the installer's
    // message in the banner, when that failed.
    static Task<bool> ensureShutdownRule(Self self);
    // Frozen apps, ice, app rules, agent rules, the session, in that order.
    static Task<void> giveBack(Self self);
    // Asks the regular apps to quit, waits for them and forces the rest.
    static Task<void> quitApps(Self self);
    static Task<void> runCommand(Self self, NuclearMode mode);
    Apps appsToQuit() const;

    AppContext& context_;
    SessionControl& session_;
    WorkloadControl& workload_;
    AgentLeases& leases_;
    std::function<Apps()> runningApplications_;
    Lifetime lifetime_;
};

} // namespace qvn
