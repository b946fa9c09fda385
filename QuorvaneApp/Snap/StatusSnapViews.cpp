/*
 * Builds the decision-log sheet, the Status tab and the Sleep blockers tab from fixture data in
 * place of live readings. Decisions go through the log file, the core load is set on the
 * dashboard's model, and the display state and blocker actions are handed to the tabs as
 * callbacks. Data is put in place before the view that reads it is made, and malformed members are
 * reported as FixtureError.
 */
#include "QuorvaneApp/Snap/StatusSnapViews.hpp"

#include "QuorvaneApp/Snap/Fixture/PartFixtureFields.hpp"
#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/State/Status/DecisionRows.hpp"
#include "QuorvaneApp/Views/Blockers/SleepBlockersTab.hpp"
#include "QuorvaneApp/Views/Status/DecisionLogView.hpp"
#include "QuorvaneApp/Views/Status/StatusTab.hpp"
#include "QVNCore/Support/EnumTexts.hpp"

#include <nlohmann/json.hpp>

#include <charconv>
#include <fstream>

namespace qvn {

std::map<std::string, FixtureKind> decisionLogSnapKeys() { return {{"decisions", FixtureKind::array}}; }

// The lines go to the file as given, so the sheet reads them as it reads
// the app's own log.
QWidget* makeDecisionLogSnap(AppState& state, const nlohmann::json& viewState) {
    const DecisionLog& log = state.leases().decisionLog();
    // Opening truncates the file, so the log holds the fixture's entries alone, or nothing when
    // "decisions" is absent.
    std::ofstream file(log.url().path());
    for (const nlohmann::json& line : viewState.value("decisions", nlohmann::json::array())) {
        expectKind(line, FixtureKind::object, "view.decisions[]");
        // dump() without an indent keeps an entry on one line, as a line-based log needs.
        file << line.dump() << "\n";
    }
    // Closing flushes the buffer, so the check below also catches a late write failure, and the
    // entries are on file before newestDecisions reads them.
    file.close();
    if (!file) throw FixtureError("cannot write the decision log");
    return new DecisionLogView(newestDecisions(log), {});
}

std::map<std::string, FixtureKind> statusSnapKeys() {
    return {{"coreLoad", FixtureKind::object}, {"displayAsleep", FixtureKind::boolean}};
}

QWidget* makeStatusSnap(AppState& state, const nlohmann::json& viewState) {
    if (const auto load = viewState.find("coreLoad"); load != viewState.end()) {
        CoreLoadSample sample;
        // A wrong type inside the object makes value() throw a json error, which is rethrown as a
        // FixtureError naming the member. A missing list just stays empty.
        try {
            sample.fractions = load->value("fractions", std::vector<double>{});
            sample.perfLevels = load->value("perfLevels", std::vector<int>{});
        } catch (const nlohmann::json::exception& error) {
            throw FixtureError(std::string("\"view.coreLoad\": ") + error.what());
        }
        setCoreLoadSample(state.dashboard().coreLoad(), std::move(sample));
    }
    const bool asleep = viewState.value("displayAsleep", false);
    // The flag is captured by value because the tab may call back after this function has
    // returned.
    return new StatusTab({state.session(), state.leases(), state.backpack(), state.workload(), state.dashboard()},
                         nullptr, [asleep] { return asleep; });
}

std::map<std::string, FixtureKind> blockersSnapKeys() { return {{"actions", FixtureKind::object}}; }

QWidget* makeBlockersSnap(AppState& state, const nlohmann::json& viewState) {
    std::map<std::int32_t, BlockerAction> actions;
    const nlohmann::json named = viewState.value("actions", nlohmann::json::object());
    for (const auto& [pid, action] : named.items()) {
        const std::string member = "view.actions." + pid;
        expectKind(action, FixtureKind::text, member);
        const std::optional<BlockerAction> parsed = parseEnum<BlockerAction>(action.get<std::string>());
        std::int32_t number = 0;
        const auto [end, error] = std::from_chars(pid.data(), pid.data() + pid.size(), number);
        // "501" is read to its end and accepted; "501x" stops at the x, and a number too large for
        // 32 bits sets the error.
        if (!parsed || error != std::errc{} || end != pid.data() + pid.size()) {
            throw FixtureError("\"" + member + "\" must map a pid to \"stop\", \"quit\" or \"system\"");
        }
        actions[number] = *parsed;
    }
    // The map is copied into the callback, which outlives this function.
    return new SleepBlockersTab(state.blockers(), [actions](const SleepAssertion& record) {
        const auto found = actions.find(record.pid);
        return found == actions.end() ? BlockerAction::system : found->second;
    });
}

} // namespace qvn
