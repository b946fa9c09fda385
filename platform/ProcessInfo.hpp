#pragma once
// The process information's thermal state and the notification of its
// changes. Linux has no such state, so the stand-in makes one: the platform
// root's var/thermal.json sets it ({"state": 2}, passed on as written);
// without it the thermal zones under the sysfs folder (see AppleSMC.hpp)
// decide: a zone at or above one of its passive trip points is serious (2),
// at or above a hot or critical one critical (3), else nominal (0). Only
// read: nothing here changes how the machine is cooled.

#include <functional>
#include <memory>

namespace qvn::platform {

class Poller;

// 0 nominal, 1 fair, 2 serious, 3 critical; other values may come from the
// root's state.
using NSProcessInfoThermalState = long;

NSProcessInfoThermalState processInfoThermalState();

// Reports changes of the thermal state until it is destroyed: a write of the
// root's state file at once, a change of the zones within five seconds
// while that file names no state. The destructor
// returns once no delivery is under way, and a report posted before then
// does nothing once it has ended. The file is watched on the poller given
// (one thread for every watcher of the stand-ins' state), or on one of its
// own. Move-only.
class ThermalStateObservation {
public:
    // Runs a job where the caller's state lives; the core passes a post to
    // its main executor.
    using Poster = std::function<void(std::function<void()>)>;

    ThermalStateObservation(Poster post, std::function<void()> onChange, std::shared_ptr<Poller> poller = nullptr);
    ~ThermalStateObservation();
    ThermalStateObservation(ThermalStateObservation&&) noexcept;
    ThermalStateObservation& operator=(ThermalStateObservation&&) noexcept;

private:
    struct Watcher;
    std::unique_ptr<Watcher> watcher_;
};

} // namespace qvn::platform
