/*
 * Prepares the decision sheet: newestDecisions fetches and orders the entries, and decisionRows
 * turns them into rows in the order given, with the time written by the caller's formatter.
 */
#include "QuorvaneApp/State/Status/DecisionRows.hpp"

#include <algorithm>
#include <optional>

namespace qvn {
namespace {

void addPresent(std::vector<std::string>& parts, const std::optional<std::string>& text, std::string_view prefix = {}) {
    // The prefix is added only together with a text, so a missing intent leaves no lone "intent "
    // behind.
    if (text && !text->empty()) parts.push_back(std::string(prefix) + *text);
}

} // namespace

const DecisionSheetTexts& decisionSheetTexts() {
    static const DecisionSheetTexts texts{uiKey("Why is this Mac awake?"), uiKey("Last 50 decisions, newest first."),
                                          uiKey("Done"), uiKey("No decisions recorded yet.")};
    return texts;
}

Srgb actorColour(std::string_view actor) {
    if (actor == "user") return palette::amber;
    if (actor == "agent") return palette::teal;
    return palette::slate;
}

// Gathers the parts first and joins them afterwards, so skipped ones leave no stray separator.
// Intent "on", no state, an empty reason and one holder give "intent on · 1 holder".
std::string decisionDetail(const DecisionEntry& entry) {
    std::vector<std::string> parts;
    addPresent(parts, entry.intent, "intent ");
    addPresent(parts, entry.state);
    addPresent(parts, entry.reason);
    // Tests for presence, not for a value above zero: a recorded 0 is written as "0 holders".
    if (entry.holders) {
        parts.push_back(std::to_string(*entry.holders) + (*entry.holders == 1 ? " holder" : " holders"));
    }
    std::string detail;
    for (const std::string& part : parts) {
        if (!detail.empty()) detail += " \u00b7 ";
        detail += part;
    }
    return detail;
}

std::vector<DecisionRow> decisionRows(const std::vector<DecisionEntry>& newestFirst, const TimeOfDayFormat& timeOfDay) {
    std::vector<DecisionRow> rows;
    rows.reserve(newestFirst.size());
    for (const DecisionEntry& entry : newestFirst) {
        rows.push_back({timeOfDay(entry.ts), entry.actor, actorColour(entry.actor), entry.action, decisionDetail(entry)});
    }
    return rows;
}

std::vector<DecisionEntry> newestDecisions(const DecisionLog& log) {
    std::vector<DecisionEntry> entries = log.recent(kDecisionSheetLimit);
    // decisionRows does not sort, so the order of the sheet is settled here.
    std::reverse(entries.begin(), entries.end());
    return entries;
}

} // namespace qvn
