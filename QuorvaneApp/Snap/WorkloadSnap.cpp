/*
 * Turns a fixture's view state into a Workload tab ready to draw. The tab is built on the state's
 * own parts first, then sort, search text and scope picks are applied through its public calls,
 * and a word that does not parse ends in a FixtureError.
 */
#include "QuorvaneApp/Snap/WorkloadSnap.hpp"

#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/Views/Workload/WorkloadTabView.hpp"
#include "QVNCore/Support/EnumTexts.hpp"

#include <nlohmann/json.hpp>

#include <QLineEdit>

namespace qvn {

std::map<std::string, FixtureKind> workloadSnapKeys() {
    return {{"sort", FixtureKind::text}, {"query", FixtureKind::text}, {"agentScopes", FixtureKind::object}};
}

QWidget* makeWorkloadSnap(AppState& state, const nlohmann::json& viewState) {
    auto* tab = new WorkloadTabView(state.session(), state.workload(), state.leases());
    const auto sort = parseEnum<WorkloadSort>(viewState.value("sort", "ram"));
    if (!sort) throw FixtureError("\"view.sort\" must be ram, cpu or eco");
    tab->setSort(*sort);
    tab->searchField().setText(QString::fromStdString(viewState.value("query", "")));
    // Held here: a range over the items of a temporary would outlive it.
    const nlohmann::json scopes = viewState.value("agentScopes", nlohmann::json::object());
    for (const auto& [session, scope] : scopes.items()) {
        const auto kind = parseEnum<AgentRuleTarget::Kind>(scope.value("target", ""));
        if (!kind) throw FixtureError("\"view.agentScopes." + session + ".target\" must be session, project or harness");
        // With {"s1": {"target": "project", "value": "web"}} this picks, for session s1, the
        // project scope "web".
        tab->perform(WorkloadTab::Act::PickScope{session, {*kind, scope.value("value", "")}});
    }
    return tab;
}

} // namespace qvn
