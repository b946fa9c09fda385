#pragma once
// The decision-log sheet: its fixed texts and size, and one row per logged
// decision, newest first. A row's time, actor, action and detail are data,
// shown as they stand.

#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/State/TimeOfDay.hpp"
#include "QuorvaneApp/State/UIText.hpp"
#include "QVNCore/KeepAwake/DecisionLog.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvn {

// The sheet lists no more decisions than this.
inline constexpr std::int64_t kDecisionSheetLimit = 50;
// Points: the least size, and the size it opens at.
inline constexpr int kDecisionSheetMinWidth = 520;
inline constexpr int kDecisionSheetMinHeight = 420;
inline constexpr int kDecisionSheetWidth = 560;
inline constexpr int kDecisionSheetHeight = 480;

struct DecisionSheetTexts {
    UIText title;
    UIText subtitle;
    UIText done;
    UIText empty;
};

const DecisionSheetTexts& decisionSheetTexts();

struct DecisionRow {
    std::string time;
    std::string actor;
    Srgb actorColour;
    std::string action;
    // Empty: the row has no second line.
    std::string detail;

    bool operator==(const DecisionRow&) const = default;
};

// Amber for exactly "user", teal for exactly "agent", slate for the rest.
Srgb actorColour(std::string_view actor);

// "intent <intent>", the state, the reason and "<n> holder(s)", each only
// when present and not empty, joined by " · ".
std::string decisionDetail(const DecisionEntry& entry);

std::vector<DecisionRow> decisionRows(const std::vector<DecisionEntry>& newestFirst, const TimeOfDayFormat& timeOfDay);

// The newest kDecisionSheetLimit decisions of the log, newest first; none
// when the log is missing or unreadable.
std::vector<DecisionEntry> newestDecisions(const DecisionLog& log);

} // namespace qvn
