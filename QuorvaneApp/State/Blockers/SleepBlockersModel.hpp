#pragma once
// The Sleep blockers tab: the count, one row per power assertion with what
// may be done about its holder, when the list was read, the fixed texts,
// and the confirmation a Stop or Quit asks. Names, kinds, reasons and held
// times are data, shown as they stand.

#include "QuorvaneApp/State/BlockerAction.hpp"
#include "QuorvaneApp/State/TimeOfDay.hpp"
#include "QuorvaneApp/State/UIText.hpp"
#include "QVNCore/Workload/SleepAssertion.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qvn {

// Points: the held and the action columns.
inline constexpr int kHeldColumnWidth = 74;
inline constexpr int kActionColumnWidth = 60;

// What may be done about a holder; blockerAction in the app, a fixture's
// table in a snapshot.
using BlockerActionFor = std::function<BlockerAction(const SleepAssertion&)>;

struct SleepBlockersTexts {
    UIText refresh;
    UIText processColumn;
    UIText heldColumn;
    UIText empty;
    UIText caption;
};

const SleepBlockersTexts& sleepBlockersTexts();

struct BlockerRow {
    SleepAssertion record;
    UIText pid;
    // "<kind> — <reason>", also when the reason is empty.
    std::string detail;
    BlockerAction action = BlockerAction::system;
    // "Stop" and "Quit" are buttons, "system" a plain label.
    UIText actionTitle;

    bool operator==(const BlockerRow&) const = default;
};

struct SleepBlockersView {
    UIText count;
    std::vector<BlockerRow> rows;
    // "Updated <time>" once the list was read.
    std::optional<UIText> updated;

    bool operator==(const SleepBlockersView&) const = default;
};

SleepBlockersView sleepBlockersView(const std::vector<SleepAssertion>& assertions,
                                    const std::optional<std::chrono::system_clock::time_point>& updated,
                                    const BlockerActionFor& actionFor, const TimeOfDayFormat& timeOfDay);

struct BlockerAlert {
    UIText title;
    UIText message;
    UIText destructive;

    bool operator==(const BlockerAlert&) const = default;
};

// The stop question for caffeinate; the quit question for anything else.
// Its other button is "Cancel".
BlockerAlert blockerAlert(const SleepAssertion& record, BlockerAction action);

} // namespace qvn
