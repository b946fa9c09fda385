/*
 * Builds the app list from installed apps, running apps and ids that only the rules mention. The
 * three are merged into one map by bundle id in that order, and a later source never replaces a
 * row from an earlier one, so installed data wins. Vaulted apps are skipped at each source, while
 * the app's own id and the search query filter the merged rows before sorting.
 */
#include "QuorvaneApp/State/Focus/FocusRows.hpp"

#include "QVNCore/Services/AppVault.hpp"
#include "QVNCore/Support/NaturalCompare.hpp"
#include "QVNCore/Support/UnicodeText.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace qvn::FocusTab {
namespace {

using RowMap = std::unordered_map<std::string, AppRow>;

// An id with no recorded eligibility counts as not eligible.
bool eligibleIn(const std::map<std::string, VaultEligibility>& eligibility, const std::string& bundleId) {
    const auto found = eligibility.find(bundleId);
    return found != eligibility.end() && found->second == VaultEligibility::eligible;
}

void addInstalled(const RowInputs& inputs, RowMap& rows) {
    std::unordered_set<std::string> running;
    for (const RunningApp& app : inputs.running) running.insert(app.bundleId);
    for (const InstalledApp& app : inputs.installed) {
        if (inputs.focus.vaultedBundleIds.contains(app.bundleId)) continue;
        // If two installed entries share an id, the later one replaces the earlier.
        rows[app.bundleId] = AppRow{app.bundleId, app.name, app.path, running.contains(app.bundleId),
                                    ruleMode(inputs.focus, app.bundleId), eligibleIn(inputs.eligibility, app.bundleId)};
    }
}

// Prefers the eligibility already worked out and asks the callback only for ids the map lacks.
// Without a bundle path or a callback to ask, the answer is no.
bool runningCanVault(const RowInputs& inputs, const RunningApp& app) {
    if (app.bundlePath.empty()) return false;
    if (inputs.eligibility.contains(app.bundleId)) return eligibleIn(inputs.eligibility, app.bundleId);
    return inputs.vaultEligibility && inputs.vaultEligibility(app.bundleId, app.bundlePath) == VaultEligibility::eligible;
}

void addRunning(const RowInputs& inputs, RowMap& rows) {
    for (const RunningApp& app : inputs.running) {
        if (rows.contains(app.bundleId) || inputs.focus.vaultedBundleIds.contains(app.bundleId)) continue;
        rows[app.bundleId] = AppRow{app.bundleId, app.name, app.bundlePath, true, ruleMode(inputs.focus, app.bundleId),
                                    runningCanVault(inputs, app)};
    }
}

void addRuleIds(const RowInputs& inputs, RowMap& rows) {
    const auto add = [&](const std::string& id) {
        if (rows.contains(id) || inputs.focus.vaultedBundleIds.contains(id)) return;
        // Nothing but the id is known here, so it doubles as the name, the path stays empty and
        // the app cannot be vaulted. An id in both rule sets is added once, by the first loop.
        rows[id] = AppRow{id, id, "", false, ruleMode(inputs.focus, id), false};
    };
    for (const std::string& id : inputs.focus.blockedBundleIds) add(id);
    for (const std::string& id : inputs.focus.hiddenBundleIds) add(id);
}

bool matches(const AppRow& row, const std::string& query) {
    return containsIgnoringCase(row.name, query) || containsIgnoringCase(row.bundleId, query);
}

// Managed first, then by name; equal names by id, so the order is stable
// from one evaluation to the next.
bool listedBefore(const AppRow& a, const AppRow& b) {
    const bool aManaged = a.mode != FocusAppMode::off;
    const bool bManaged = b.mode != FocusAppMode::off;
    // The mode outranks the name: a blocked "Zebra" is listed before an unmanaged "Alpha".
    if (aManaged != bManaged) return aManaged;
    const auto byName = naturalCompare(a.name, b.name);
    if (byName != 0) return byName < 0;
    return a.bundleId < b.bundleId;
}

} // namespace

FocusAppMode ruleMode(const FocusSnapshot& focus, const std::string& bundleId) {
    // Checked first, so an id that is both hidden and blocked is reported as hidden.
    if (focus.hiddenBundleIds.contains(bundleId)) return FocusAppMode::hide;
    if (focus.blockedBundleIds.contains(bundleId)) return FocusAppMode::block;
    return FocusAppMode::off;
}

std::vector<AppRow> rows(const RowInputs& inputs) {
    RowMap byId;
    addInstalled(inputs, byId);
    addRunning(inputs, byId);
    addRuleIds(inputs, byId);
    // Sorted by address, so no row is copied more than once.
    std::vector<AppRow*> kept;
    kept.reserve(byId.size());
    for (auto& [id, row] : byId) {
        if (inputs.ownBundleId && id == *inputs.ownBundleId) continue;
        if (!inputs.query.empty() && !matches(row, inputs.query)) continue;
        // Points into the map, which must not change until the rows have been moved out below.
        kept.push_back(&row);
    }
    std::sort(kept.begin(), kept.end(), [](const AppRow* a, const AppRow* b) { return listedBefore(*a, *b); });
    std::vector<AppRow> listed;
    listed.reserve(kept.size());
    // Moving leaves emptied rows in the map, which is not read again before it is destroyed.
    for (AppRow* row : kept) listed.push_back(std::move(*row));
    return listed;
}

VaultEligibilityCheck eligibilityOf(const AppVault& vault) {
    // Holds the vault by reference, so the vault must outlive the returned check and any RowInputs
    // that carries it.
    return [&vault](const std::string& bundleId, const std::string& bundlePath) {
        return vault.eligibility(bundleId, bundlePath);
    };
}

} // namespace qvn::FocusTab
