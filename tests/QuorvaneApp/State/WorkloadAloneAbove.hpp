#pragma once
// What a test gives a workload part built without the parts above it: the
// answers the part would find alone (the workspace's front app, nothing
// under agent control, no Backpack pauses, the rules state published on a
// refresh), with the dashboard's interest and the Backpack pauses settable.

#include "QuorvaneApp/State/AppContext.hpp"
#include "QuorvaneApp/State/WorkloadControl.hpp"
#include "QVNCore/Async/Task.hpp"

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace qvn::testing {

class WorkloadAloneAbove final : public WorkloadControl::Above {
public:
    WorkloadAloneAbove(AppContext& context, WorkloadControl& workload) : context_(context), workload_(workload) {
        workload_.setAbove(this);
    }
    ~WorkloadAloneAbove() { workload_.setAbove(nullptr); }
    WorkloadAloneAbove(const WorkloadAloneAbove&) = delete;
    WorkloadAloneAbove& operator=(const WorkloadAloneAbove&) = delete;

    std::optional<std::string> frontBundleId() const override { return context_.frontmostBundleId(); }
    bool agentRulesControlling() const override { return false; }
    void rulesTicked() override {}
    void memorySampled() override {}
    bool memoryOnScreen() const override { return onScreen; }
    Task<void> tickAgentRules() override { return {}; }
    void refresh() override { workload_.publishRulesState(); }
    std::set<std::string> backpackFrozen() const override { return paused ? paused() : std::set<std::string>(); }

    bool onScreen = false;
    std::function<std::set<std::string>()> paused;

private:
    AppContext& context_;
    WorkloadControl& workload_;
};

} // namespace qvn::testing
