/*
 * Turns raw machine and app readings into what a Backpack tick works with: a load percentage, a
 * set of protected bundle ids and the notice text. The functions work from their arguments alone,
 * except the processor count, which asks the system.
 */
#include "QuorvaneApp/State/BackpackInputs.hpp"

#include "QVNCore/Support/UnicodeText.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace qvn {
namespace {

constexpr std::array<std::string_view, 4> kInputBundleFragments = {"inputmethod", "textinput", "keyboard", "ime"};

bool looksLikeInput(const std::string& bundleId) {
    // The fragments are lowercase, so the id is lowered before the search; a fragment may sit
    // anywhere in it.
    const std::string lower = lowercased(bundleId);
    return std::ranges::any_of(kInputBundleFragments,
                               [&](std::string_view fragment) { return lower.find(fragment) != std::string::npos; });
}

} // namespace

// sysconf returns -1 on failure, which max lifts to 1.
long onlineProcessorCount() { return std::max(::sysconf(_SC_NPROCESSORS_ONLN), 1L); }

double backpackWorkloadPercent(std::optional<double> busyFraction, const std::vector<SampledApp>& apps,
                               long processors) {
    if (busyFraction) return *busyFraction * 100.0;
    double sum = 0;
    for (const SampledApp& app : apps) sum += app.cpu;
    // Apps at 150 and 50 percent of a core on 8 processors give 25. The inner max keeps a count of
    // 0 from becoming the divisor.
    return std::min(sum / static_cast<double>(std::max(processors, 1L)), 100.0);
}

BackpackPolicy::NameSet backpackProtectedBundleIds(const std::vector<platform::RunningApplication>& workspaceApps,
                                                   const std::vector<RunningApp>& runningApps) {
    BackpackPolicy::NameSet ids;
    for (const platform::RunningApplication& app : workspaceApps) {
        // An app without a bundle id has nothing to put in the set and is skipped.
        if (app.bundleIdentifier && app.activationPolicy != platform::ActivationPolicy::regular) {
            ids.insert(*app.bundleIdentifier);
        }
    }
    for (const RunningApp& app : runningApps) {
        if (looksLikeInput(app.bundleId)) ids.insert(app.bundleId);
    }
    return ids;
}

std::string backpackActiveBody(const std::string& reason, int lowered, int paused) {
    std::string body = reason + ". Lowered priority for " + std::to_string(lowered) + " app(s)";
    if (paused == 0) return body + ".";
    return body + " and paused " + std::to_string(paused) + ".";
}

} // namespace qvn
