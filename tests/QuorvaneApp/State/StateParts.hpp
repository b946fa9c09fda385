#pragma once
// The parts of the application state a test asks for, each built on first
// asking with the parts under it, from one environment and nothing more:
// no AppState stands above them, so each part answers alone as it does
// when detached. Change `environment` before asking for the first part.
// The parts end in the reverse of floor order, as in AppState. A snapshot
// fixture's fields land in them, building the parts they name.

#include "QuorvaneApp/Snap/Fixture/PartFixtureFields.hpp"
#include "QuorvaneApp/State/AgentLeases.hpp"
#include "QuorvaneApp/State/AppContext.hpp"
#include "QuorvaneApp/State/AppEnvironment.hpp"
#include "QuorvaneApp/State/BackpackControl.hpp"
#include "QuorvaneApp/State/BlockersAndDisk.hpp"
#include "QuorvaneApp/State/DashboardActivity.hpp"
#include "QuorvaneApp/State/FocusControl.hpp"
#include "QuorvaneApp/State/Nuclear.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QuorvaneApp/State/WorkloadControl.hpp"

#include <optional>
#include <utility>

namespace qvn::testing {

class StateParts final : public FixtureParts {
public:
    explicit StateParts(AppEnvironment environment) : environment(std::move(environment)) {}
    StateParts(const StateParts&) = delete;
    StateParts& operator=(const StateParts&) = delete;

    AppEnvironment environment;

    AppContext& context() override;
    SessionControl& session() override;
    WorkloadControl& workload() override;
    AgentLeases& leases() override;
    FocusControl& focus() override;
    BackpackControl& backpack() override;
    BlockersAndDisk& blockers() override;
    Nuclear& nuclear();
    DashboardActivity& dashboard() override;

private:
    std::optional<AppContext> context_;
    std::optional<SessionControl> session_;
    std::optional<WorkloadControl> workload_;
    std::optional<AgentLeases> leases_;
    std::optional<FocusControl> focus_;
    std::optional<BackpackControl> backpack_;
    std::optional<BlockersAndDisk> blockers_;
    std::optional<Nuclear> nuclear_;
    std::optional<DashboardActivity> dashboard_;
};

} // namespace qvn::testing
