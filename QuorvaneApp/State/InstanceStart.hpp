#pragma once
// One app per configuration folder, settled before anything reads or
// writes the folder's state. The first start takes the folder's lock and
// runs. A start that finds it held asks the running app to bring its
// dashboard forward, over that app's control socket as a bridge would, and
// ends without touching anything: nothing is thawed, resumed, bound,
// installed or saved. A running app that does not answer yet (starting) or
// any more (quitting) is waited for a while; once its lock is free, this
// start runs after all.

#include "QuorvaneApp/State/InstanceLock.hpp"
#include "QuorvaneApp/State/LaunchMode.hpp"

#include <chrono>
#include <filesystem>
#include <optional>

namespace qvn {

struct InstanceStart {
    // Held for as long as this process runs the folder's app; empty when the
    // lock could not be had (the app then runs without the check).
    std::optional<InstanceLock> lock;
    // The status to end with at once instead of running.
    std::optional<int> exitStatus;
};

struct InstancePatience {
    // How long a running app that does not answer is waited for.
    std::chrono::milliseconds total{std::chrono::seconds(20)};
    // Each request to it.
    std::chrono::milliseconds perRequest{std::chrono::seconds(5)};
    // Between tries.
    std::chrono::milliseconds pause{100};
};

// For the configuration file `configURL`, whose folder holds the lock and
// the control socket. The headless install ends with status 1 while another
// app runs on the folder; every other mode shows that app's dashboard and
// ends with 0, or with 1 when it never answered.
InstanceStart startInstance(const std::filesystem::path& configURL, const LaunchMode& mode,
                            const InstancePatience& patience = {});

} // namespace qvn
