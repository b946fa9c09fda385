/*
 * Builds the texts of the Sleep blockers tab from the records it is given, without looking at any
 * process itself. sleepBlockersView passes each assertion to the injected actionFor and turns the
 * answer into a row; blockerAlert words the question for an action. The clock format is injected
 * too, so the view depends only on the arguments.
 */
#include "QuorvaneApp/State/Blockers/SleepBlockersModel.hpp"

#include "QVNCore/Support/TimeCodec.hpp"

#include <cmath>

namespace qvn {
namespace {

UIText actionTitle(BlockerAction action) {
    switch (action) {
    case BlockerAction::stop: return uiKey("Stop");
    case BlockerAction::quit: return uiKey("Quit");
    case BlockerAction::system: break;
    }
    // Reached by system and by any value outside the enum, so the fallback is the plain label.
    return uiKey("system");
}

} // namespace

const SleepBlockersTexts& sleepBlockersTexts() {
    static const SleepBlockersTexts texts{
        uiKey("Refresh"), uiKey("Process"), uiKey("Held"), uiKey("No process is blocking sleep."),
        uiKey("An assertion belongs to the process that took it. macOS offers no API to release someone else's assertion, so this list is strictly read-only except for asking the holder to stop. System daemons are labelled and never actioned.")};
    return texts;
}

SleepBlockersView sleepBlockersView(const std::vector<SleepAssertion>& assertions,
                                    const std::optional<std::chrono::system_clock::time_point>& updated,
                                    const BlockerActionFor& actionFor, const TimeOfDayFormat& timeOfDay) {
    SleepBlockersView view;
    const std::string count = std::to_string(assertions.size());
    // Only exactly one is singular; an empty list reads "0 active assertions".
    view.count = assertions.size() == 1 ? uiKey("%1 active assertion", {count}) : uiKey("%1 active assertions", {count});
    for (const SleepAssertion& record : assertions) {
        // Asked once per row, so the stored action and its title cannot disagree.
        const BlockerAction action = actionFor(record);
        view.rows.push_back({record, uiKey("pid %1", {std::to_string(record.pid)}),
                             record.kind + " \u2014 " + record.reason, action, actionTitle(action)});
    }
    if (updated) {
        // Floor drops the fraction, 59.9 becoming 59, and also rounds down before 1970, where -0.5
        // becomes -1.
        const auto seconds = static_cast<std::int64_t>(std::floor(secondsSince1970(*updated)));
        view.updated = uiKey("Updated %1", {timeOfDay(seconds)});
    }
    return view;
}

BlockerAlert blockerAlert(const SleepAssertion& record, BlockerAction action) {
    if (action == BlockerAction::stop) {
        return {uiKey("Stop caffeinate?"),
                uiKey("Sends SIGTERM to caffeinate. It cannot refuse, but any process that relied on it may let the Mac sleep."),
                uiKey("Stop")};
    }
    return {uiKey("Quit %1?", {record.name}),
            uiKey("Asks %1 to quit gracefully. Unsaved work may prompt inside that app. If it does not quit, its assertion stays listed.",
                  {record.name}),
            uiKey("Quit")};
}

} // namespace qvn
