#pragma once
// What this launchctl knows between runs. var/launchctl.json holds
//   {"disabled": ["gui/<uid>/<label>", ...],
//    "services": {"gui/<uid>/<label>": {"supervisor": pid, "pid": pid of the
//                 running job, "path": definition, "program": [...],
//                 "lastExitStatus": n}}}
// and var/launchctl/<service>.lock is held by the service's supervisor for
// as long as it lives: a service is loaded exactly while its lock is held,
// so a recorded pid is only ever signalled while its supervisor still runs.

#include "platform/Descriptors.hpp"
#include "platform/StandInState.hpp"

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace qvn::launchctl {

struct ServiceTarget {
    std::string domain; // "gui/<uid>"
    std::string label;
    std::string name() const { return domain + "/" + label; }
};

// "gui/<uid>" of the calling account; anything else gives nothing.
bool isOwnDomain(const std::string& domain);
// "gui/<uid>/<label>" in the calling account's domain.
std::optional<ServiceTarget> parseServiceTarget(const std::string& text);

platform::StandInState registry();

class ServiceLock {
public:
    explicit ServiceLock(const ServiceTarget& service);

    // True when no supervisor holds the lock; it is then held through this
    // descriptor (and by every process that inherits it).
    bool tryAcquire();
    int fd() const { return file_.get(); }
    // Whether the lock file is still the one this lock opened; it goes away
    // with the platform root (a test's temporary root, say).
    bool stillInPlace() const;
    // Whether process `pid` has this lock file open. While the lock is held,
    // the supervisor is the one other process that has; unlike its
    // executable's path, that holds when the program file was replaced.
    bool openIn(pid_t pid) const;

private:
    std::filesystem::path path_;
    platform::FileDescriptor file_;
};

bool isDisabled(const ServiceTarget& service);
void setDisabled(const ServiceTarget& service, bool disabled);

void forgetService(const ServiceTarget& service);
// The recorded entry; an empty object when there is none.
nlohmann::json serviceEntry(const ServiceTarget& service);
void changeServiceEntry(const ServiceTarget& service, const std::function<void(nlohmann::json&)>& change);

} // namespace qvn::launchctl
