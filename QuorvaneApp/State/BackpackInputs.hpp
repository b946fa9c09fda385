#pragma once
// The readings a Backpack tick hands its policy that come from more than
// one source, and the text of its notice. Pure, apart from the processor
// count.

#include "QVNCore/KeepAwake/BackpackPolicy.hpp"
#include "QVNCore/Workload/RunningAppListing.hpp"
#include "QVNCore/Workload/SampleSnapshot.hpp"
#include "platform/Workspace.hpp"

#include <optional>
#include <string>
#include <vector>

namespace qvn {

// The processors online now, at least 1.
long onlineProcessorCount();

// How busy the machine is, in percent: the host's busy fraction when there
// is one, else the apps' summed CPU (percent of one core) spread over the
// processors, at most 100.
double backpackWorkloadPercent(std::optional<double> busyFraction, const std::vector<SampledApp>& apps,
                               long processors);

// What Backpack Mode never touches: the workspace's menu-bar and background
// apps, and the running apps whose bundle id looks like an input method or
// a keyboard.
BackpackPolicy::NameSet backpackProtectedBundleIds(const std::vector<platform::RunningApplication>& workspaceApps,
                                                   const std::vector<RunningApp>& runningApps);

// The body of the "Backpack Mode active" notice.
std::string backpackActiveBody(const std::string& reason, int lowered, int paused);

} // namespace qvn
