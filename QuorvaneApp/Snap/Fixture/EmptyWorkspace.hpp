#pragma once
// A workspace with nothing in it: no running apps and no app in front. For
// states drawn or tested without the machine's own apps.

#include "QVNCore/Services/FrontAppWorkspace.hpp"
#include "QVNCore/Workload/RunningAppListing.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qvn {

class NoRunningApps final : public RunningAppListing {
public:
    std::vector<RunningApp> runningApps() const override { return {}; }
};

class NoFrontApp final : public FrontAppWorkspace {
public:
    std::optional<std::string> frontmostBundleId() const override { return std::nullopt; }
    Subscription observeActivations(std::function<void()>) override { return {}; }
};

} // namespace qvn
