#pragma once
// The stand-in for launchd's care of one loaded launch agent: a detached
// process that starts the job, restarts it after it exits when it is kept
// alive (no sooner than its throttle interval after the last start), and on
// SIGTERM stops the job, forgets the service and exits.
//
// The supervisor is its own session, double-forked away from the launchctl
// that loaded it, with /dev/null as its standard streams and no other
// descriptor than its service lock, so no caller ever waits on a pipe it
// holds. The job starts through the spawn function, with the environment of
// the caller of launchctl (its HOME and platform root), and its output goes
// to the definition's log paths by the rules of JobLogs.hpp.

#include "LaunchJob.hpp"
#include "ServiceRegistry.hpp"

#include <filesystem>

namespace qvn::launchctl {

// Returns once the supervisor has recorded itself and, for a job that runs
// at load, started it; false when it could not be set up. `lock` must be
// held: the supervisor keeps holding it for its whole life.
bool startSupervisor(const ServiceTarget& service, const LaunchJob& job, const std::filesystem::path& definition,
                     const ServiceLock& lock);

} // namespace qvn::launchctl
