#pragma once
// Turns the power manager's assertions-by-process dictionary, or the text of
// `pmset -g assertions`, into sleep assertions. Only the sleep-blocking
// kinds are kept, and one assertion per pid and kind (the first).

#include "QVNCore/Workload/SleepAssertion.hpp"

#include "platform/PropertyList.hpp"

#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace qvn::SleepAssertionParser {

inline constexpr std::array<std::string_view, 4> acceptedKinds = {
    "PreventUserIdleSystemSleep", "PreventUserIdleDisplaySleep", "PreventSystemSleep", "NoIdleSleepAssertion"};

// Keys are pids in decimal, values each pid's array of assertion
// dictionaries. Ordered by pid; one pid's records keep their order.
std::vector<SleepAssertion> parse(const platform::PropertyList::Dictionary& iokit,
                                  std::chrono::system_clock::time_point now);

// In the order of the lines.
std::vector<SleepAssertion> parse(std::string_view pmset);

// "h:mm:ss" with hours not wrapped at a day; a start after `now` gives
// "0:00:00".
std::string heldDescription(std::chrono::system_clock::time_point since, std::chrono::system_clock::time_point now);

} // namespace qvn::SleepAssertionParser
