/*
 * Groups the live power assertions by owner and rewrites each one as a property-list dictionary.
 * The caller's list is assigned only after the whole result is built.
 */
#include "platform/PowerAssertionsByProcess.hpp"

#include <fstream>
#include <optional>
#include <string>

namespace qvn::platform {
namespace {

// 2001-01-01T00:00:00Z in seconds since 1970, the epoch of property-list dates.
constexpr double kSecondsFrom1970To2001 = 978307200.0;

std::optional<std::string> commandName(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (!std::getline(file, name)) return std::nullopt;
    return name;
}

// The start time moves from the 1970 epoch to the 2001 one: 978307260 becomes 60.
PropertyList describe(const PowerAssertionEntry& entry) {
    PropertyList::Dictionary assertion{
        {"AssertType", PropertyList{entry.type}},
        {"AssertName", PropertyList{entry.name}},
        {"AssertPID", PropertyList{std::int64_t{entry.ownerPid}}},
        {"AssertStartWhen", PropertyList{PropertyList::Date{entry.createdAt - kSecondsFrom1970To2001}}},
    };
    // An owner can end after the registry was listed; its assertion then stays in the answer
    // without this key.
    if (auto name = commandName(entry.ownerPid)) assertion.emplace("Process Name", PropertyList{std::move(*name)});
    return PropertyList{std::move(assertion)};
}

} // namespace

IOReturn IOPMCopyAssertionsByProcess(PropertyListPairs* assertionsByPID) {
    if (assertionsByPID == nullptr) return kIOReturnBadArgument;
    PropertyListPairs byPID;
    // The registry lists owners in ascending pid order, so one owner's
    // assertions are adjacent.
    for (const auto& entry : listPowerAssertions()) {
        const PropertyList key{std::int64_t{entry.ownerPid}};
        // Comparing with the last key is enough because equal pids are adjacent: pids 10, 10, 25
        // give two pairs, the first holding two dictionaries.
        if (byPID.empty() || byPID.back().first != key) byPID.emplace_back(key, PropertyList{PropertyList::Array{}});
        std::get<PropertyList::Array>(byPID.back().second.value).push_back(describe(entry));
    }
    *assertionsByPID = std::move(byPID);
    return kIOReturnSuccess;
}

} // namespace qvn::platform
