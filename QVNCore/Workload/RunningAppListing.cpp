/*
 * Turns the workspace's applications into a list with one entry per bundle identifier, in name
 * order. WorkspaceAppListing takes a new snapshot on each call and hands it to listedApps, which
 * filters, converts, removes duplicates and then sorts. Nothing is kept between calls, so a pid
 * describes only the moment of the snapshot.
 */
#include "QVNCore/Workload/RunningAppListing.hpp"

#include "QVNCore/Support/NaturalCompare.hpp"
#include "QVNCore/Support/Characters.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace qvn {
namespace {

using platform::ActivationPolicy;
using platform::RunningApplication;

bool isListed(const RunningApplication& application) {
    if (!application.bundleIdentifier || application.bundleIdentifier->empty()) return false;
    if (application.processIdentifier < 2 || application.bundlePath.empty()) return false;
    if (application.activationPolicy == ActivationPolicy::prohibited) return false;
    return !application.bundleIdentifier->starts_with("com.apple.") ||
           application.activationPolicy == ActivationPolicy::regular;
}

// Needs an application that passed isListed, because the optional bundle identifier is
// dereferenced unchecked.
RunningApp appOf(const RunningApplication& application) {
    const std::string& bundleId = *application.bundleIdentifier;
    return {bundleId, application.localizedName.value_or(bundleId), application.processIdentifier,
            application.bundlePath};
}

} // namespace

std::vector<RunningApp> listedApps(const std::vector<RunningApplication>& applications) {
    std::vector<RunningApp> kept;
    std::map<std::string, std::size_t> indexById;
    for (const RunningApplication& application : applications) {
        if (!isListed(application)) continue;
        RunningApp app = appOf(application);
        // The index is the slot the app takes if pushed next. It stays right because entries are
        // only appended or replaced in place until the sort, after which indexById no longer
        // matches.
        const auto [at, isNew] = indexById.try_emplace(app.bundleId, kept.size());
        if (isNew) {
            kept.push_back(std::move(app));
        } else if (characterCount(app.bundlePath) < characterCount(kept[at->second].bundlePath)) {
            kept[at->second] = std::move(app);
        }
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const RunningApp& a, const RunningApp& b) { return naturalLess(a.name, b.name); });
    return kept;
}

std::vector<RunningApp> WorkspaceAppListing::runningApps() const {
    return listedApps(platform::Workspace().runningApplications());
}

} // namespace qvn
