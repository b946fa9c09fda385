#pragma once
// The running-app picker: which apps it lists for a search and in what
// order, which of them are already on the caller's list, and its count.

#include "QuorvaneApp/State/UIText.hpp"
#include "QVNCore/Workload/RunningAppListing.hpp"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace qvn {

// Apps with an identifier whose name, or else identifier, contains the
// query, ignoring case; by name in the Finder's order, ties as given.
std::vector<RunningApp> filteredApps(const std::vector<RunningApp>& apps, const std::string& query);

struct PickerRow {
    std::string name;
    std::string bundleId;
    // On the caller's list: marked with the checkmark and never picked.
    bool added = false;

    bool operator==(const PickerRow&) const = default;
};
std::vector<PickerRow> pickerRows(const std::vector<RunningApp>& apps, const std::set<std::string>& alreadyAdded,
                                  const std::string& query);

// "1 running app", "3 running apps".
UIText runningAppCount(std::size_t count);

} // namespace qvn
