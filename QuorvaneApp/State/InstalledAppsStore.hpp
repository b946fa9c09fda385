#pragma once
// The applications installed in the application folders, for offering
// Focus actions on apps that are not running. A scan lists the direct
// entries of /Applications, /Applications/Utilities, ~/Applications,
// /System/Applications and /System/Applications/Utilities (the system
// folders inside the platform root here), keeps the first bundle found for
// each identifier and sorts by name in natural order.

#include "QVNCore/Async/Lifetime.hpp"
#include "QVNCore/Async/MainExecutor.hpp"
#include "QVNCore/Async/Task.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qvn {

struct InstalledApp {
    std::string bundleId;  // never empty
    std::string name;
    std::string path;      // the bundle folder on this machine
    bool isSystem = false; // from a system folder, or a "com.apple." identifier
    bool operator==(const InstalledApp&) const = default;
};

class InstalledAppsStore {
public:
    explicit InstalledAppsStore(MainExecutor& executor) : executor_(executor) {}

    // Scans off the main thread every time, then keeps the result as the
    // cache (unless the store ended meanwhile). Main executor only.
    Task<std::vector<InstalledApp>> refresh();
    // The last finished scan; nothing before the first.
    const std::optional<std::vector<InstalledApp>>& cache() const { return cache_; }

    // Reads only the file system; safe on any thread.
    static std::vector<InstalledApp> scan();
    // Nothing without a readable Info.plist holding a non-empty identifier.
    static std::optional<InstalledApp> readBundle(const std::filesystem::path& bundle, bool isSystem);

private:
    static Task<std::vector<InstalledApp>> refreshFor(LifetimeRef<InstalledAppsStore> self, MainExecutor& executor);

    MainExecutor& executor_;
    std::optional<std::vector<InstalledApp>> cache_;
    Lifetime lifetime_;
};

} // namespace qvn
