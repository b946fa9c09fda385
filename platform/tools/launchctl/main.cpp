// The launchctl of the platform root, for the user's GUI domain of the
// calling account: bootstrap, bootout, enable, disable and print. Loaded
// agents really run, each under a supervisor of its own (Supervisor.hpp);
// nothing here touches the machine's own service manager.

#include "JobLogs.hpp"
#include "LaunchJob.hpp"
#include "ServiceRegistry.hpp"
#include "Supervisor.hpp"

#include "platform/PathMapping.hpp"

#include <nlohmann/json.hpp>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <iostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using namespace qvn::launchctl;

// Longer than the 5 seconds a supervisor gives its job to stop, so that SIGKILL does not cut off
// an orderly stop.
constexpr auto kBootoutPatience = std::chrono::seconds(15);
constexpr auto kPoll = std::chrono::milliseconds(20);

int usage() {
    std::cerr << "usage: launchctl bootstrap gui/<uid> <plist>\n"
                 "       launchctl bootout|enable|disable|print gui/<uid>/<label>\n";
    return 64;
}

int foreignDomain(const std::string& verb) {
    std::cerr << verb << " failed: 125: Domain does not support specified action\n";
    return 125;
}

int bootstrapFailed(const std::string& reason) {
    std::cerr << "Bootstrap failed: 5: Input/output error (" << reason << ")\n";
    return 5;
}

// Checks the domain, definition and disabled list before touching the lock, then holds the lock
// through the start, so two bootstraps of one service cannot both succeed. When this process
// exits, the supervisor's inherited copy keeps the lock held.
int bootstrap(const std::string& domain, const std::string& definitionPath) {
    if (!isOwnDomain(domain)) return foreignDomain("Bootstrap");
    const qvn::platform::MappedPath mapped = qvn::platform::PathMapping::current().map(definitionPath);
    if (mapped.route == qvn::platform::PathRoute::refused) return bootstrapFailed(mapped.refusal);
    LaunchJob job;
    try {
        job = readLaunchJob(mapped.local);
    } catch (const std::runtime_error& error) {
        return bootstrapFailed(error.what());
    }
    const ServiceTarget service{domain, job.label};
    if (isDisabled(service)) return bootstrapFailed("service is disabled");
    ServiceLock lock(service);
    if (!lock.tryAcquire()) return bootstrapFailed("service is already loaded");
    // Done here because standard error is still the caller's; the supervisor's own goes to
    // /dev/null, where the reason would be lost.
    discardUnusableLogs(job, std::cerr);
    if (!startSupervisor(service, job, mapped.local, lock)) return bootstrapFailed("its supervisor could not start");
    return 0;
}


// Tries at least once, even with no patience left, and on true the caller holds the lock.
bool waitForLock(ServiceLock& lock, std::chrono::steady_clock::duration patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!lock.tryAcquire()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

// Stops a loaded service by signalling its supervisor, then takes the freed lock as proof that it
// has gone. SIGTERM comes first, and SIGKILL follows only after the long wait.
int bootout(const ServiceTarget& service) {
    ServiceLock lock(service);
    if (lock.tryAcquire()) {
        // Getting the lock means no supervisor lives, so an entry still recorded is left over from
        // one that ended without removing it.
        forgetService(service);
        std::cerr << "Boot-out failed: 3: No such process\n";
        return 3;
    }
    const auto entry = serviceEntry(service);
    const pid_t supervisor = entry.value("supervisor", 0);
    // A pid in the state file is trusted only while it holds the service's
    // lock file open.
    if (lock.openIn(supervisor)) ::kill(supervisor, SIGTERM);
    if (!waitForLock(lock, kBootoutPatience)) {
        // Checked again because the supervisor may have ended during the wait and its pid may now
        // belong to another process.
        if (lock.openIn(supervisor)) ::kill(supervisor, SIGKILL);
        if (!waitForLock(lock, std::chrono::seconds(2))) {
            std::cerr << "Boot-out failed: 5: Input/output error\n";
            return 5;
        }
    }
    // A killed supervisor could not remove its entry. The lock is held here, so this cannot erase
    // the entry of a newly started one.
    forgetService(service);
    return 0;
}

// Taking the lock is the test for not being loaded; it also keeps a leftover entry from being
// shown as a live service.
int print(const ServiceTarget& service) {
    ServiceLock lock(service);
    if (lock.tryAcquire()) {
        std::cerr << "Could not find service \"" << service.label << "\" in domain for user " << service.domain << '\n';
        return 113;
    }
    const auto entry = serviceEntry(service);
    std::cout << service.name() << " = {\n";
    std::cout << "\tpath = " << entry.value("path", "") << '\n';
    // The supervisor records the pid at each start and erases it when the job ends, so its
    // presence tells the state.
    std::cout << "\tstate = " << (entry.contains("pid") ? "running" : "not running") << '\n';
    if (entry.contains("program") && entry["program"].is_array() && !entry["program"].empty()) {
        std::cout << "\tprogram = " << entry["program"].front().get<std::string>() << '\n';
    }
    if (entry.contains("pid")) std::cout << "\tpid = " << entry["pid"].get<long>() << '\n';
    if (entry.contains("lastExitStatus")) {
        std::cout << "\tlast exit code = " << entry["lastExitStatus"].get<long>() << '\n';
    }
    std::cout << "}\n";
    return 0;
}

int onService(const std::string& verb, const std::string& target) {
    const auto service = parseServiceTarget(target);
    // Besides another account's domain, this also answers a target with no label, such as
    // gui/501/.
    if (!service) return foreignDomain(verb == "bootout" ? "Boot-out" : verb);
    if (verb == "bootout") return bootout(*service);
    if (verb == "print") return print(*service);
    // Changes only the stored list, which bootstrap consults: a service already loaded keeps
    // running after disable, and enable does not start one.
    setDisabled(*service, verb == "disable");
    return 0;
}

int dispatch(const std::vector<std::string>& arguments) {
    if (arguments.size() == 3 && arguments[0] == "bootstrap") return bootstrap(arguments[1], arguments[2]);
    // A three-word command other than bootstrap ends here too, as does bootstrap with its path
    // left out.
    if (arguments.size() != 2) return usage();
    const std::string& verb = arguments[0];
    if (verb == "bootout" || verb == "enable" || verb == "disable" || verb == "print") {
        return onService(verb, arguments[1]);
    }
    return usage();
}

} // namespace

int main(int argc, char** argv) {
    try {
        return dispatch(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
        // Reached by failures that have no launchctl message of their own, such as a lock file
        // that cannot be opened.
        std::cerr << "launchctl: " << error.what() << '\n';
        return 1;
    }
}
