/*
 * Turns the running apps into what the picker shows: pickerRows filters and sorts them through
 * filteredApps, then flags those the caller already holds.
 */
#include "QuorvaneApp/State/Backpack/AppPickerModel.hpp"

#include "QVNCore/Support/NaturalCompare.hpp"
#include "QVNCore/Support/UnicodeText.hpp"

#include <algorithm>

namespace qvn {

std::vector<RunningApp> filteredApps(const std::vector<RunningApp>& apps, const std::string& query) {
    std::vector<RunningApp> shown;
    for (const RunningApp& app : apps) {
        // An entry without a bundle id could be neither stored in a list nor matched against
        // alreadyAdded.
        if (app.bundleId.empty()) continue;
        if (containsIgnoringCase(app.name, query) || containsIgnoringCase(app.bundleId, query)) shown.push_back(app);
    }
    std::ranges::stable_sort(shown, [](const RunningApp& a, const RunningApp& b) { return naturalLess(a.name, b.name); });
    return shown;
}

std::vector<PickerRow> pickerRows(const std::vector<RunningApp>& apps, const std::set<std::string>& alreadyAdded,
                                  const std::string& query) {
    std::vector<PickerRow> rows;
    for (const RunningApp& app : filteredApps(apps, query)) {
        // Added apps stay in the result, flagged, so picking one does not shift the rows.
        rows.push_back({app.name, app.bundleId, alreadyAdded.contains(app.bundleId)});
    }
    return rows;
}

UIText runningAppCount(std::size_t count) {
    const std::string number = std::to_string(count);
    // Only 1 takes the singular key; 0 reads "0 running apps".
    return count == 1 ? uiKey("%1 running app", {number}) : uiKey("%1 running apps", {number});
}

} // namespace qvn
