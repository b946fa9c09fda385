/*
 * Turns thermal reports and timer ticks into steps that either demote the busiest background apps
 * or promote the pinned processes. Both triggers go through stepInBackground(), which spawns
 * step(); that reads the level afresh and picks the branch. A demotion runs from the sample
 * through candidates() to the rules store, whose records slowedNames() reads back to decide which
 * apps announce() may name. The guard can go away during a wait, so a lifetime reference is
 * checked before its members are touched again.
 */
#include "QVNCore/KeepAwake/ThermalGuard.hpp"

#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Workload/ProcessLabel.hpp"

#include <algorithm>
#include <exception>
#include <utility>

namespace qvn {
namespace {

constexpr const char* kNoticeTitle = "🌡️ Thermal guard active";

// Joins the names with commas, so A and B give "Slowed A, B to keep the Mac cool." The caller
// makes sure the list is not empty.
std::string noticeBody(const std::vector<std::string>& names) {
    std::string joined;
    for (const auto& name : names) {
        if (!joined.empty()) joined += ", ";
        joined += name;
    }
    return "Slowed " + joined + " to keep the Mac cool. They return to normal when it cools.";
}

bool isCandidate(const SampledApp& app, const std::optional<std::string>& frontBundleId,
                 const std::function<bool(const std::string&)>& hasRule) {
    // Written so that a CPU figure that is not a number fails.
    if (!(app.cpu >= ThermalGuard::cpuThreshold)) return false;
    if (app.frozen) return false;
    // When the front app is unknown, no app is spared on this ground.
    if (frontBundleId && app.bundleId == frontBundleId) return false;
    if (ProcessFilter::neverNames().contains(app.name)) return false;
    // Rules are looked up by bundle identifier, so an app without one cannot be ruled and
    // qualifies.
    return !app.bundleId || !hasRule(*app.bundleId);
}

} // namespace

// Members are initialised in the order they are declared: level_ comes before deps_, so the
// thermal source is read before the dependencies are moved away.
ThermalGuard::ThermalGuard(MainExecutor& executor, Dependencies dependencies)
    : executor_(executor), level_(dependencies.thermal->current()), deps_(std::move(dependencies)) {}

void ThermalGuard::start() {
    // The observer doubles as the started flag; stop() clears it, which allows a later start.
    if (observer_) return;
    observer_ = deps_.thermal->observeChanges(executor_, [this] { stepInBackground(); });
    timer_ = RepeatingTimer(executor_, stepInterval, [this] { stepInBackground(); });
}

// Ends the triggers only: a step under way runs on, and pinned processes are not promoted here.
void ThermalGuard::stop() {
    observer_.reset();
    timer_.stop();
}

void ThermalGuard::stepInBackground() {
    // The spawned task may first run after the guard is gone, so the lifetime is checked before
    // `this` is used.
    spawn(executor_, [this, alive = lifetime_.ref(*this)]() -> Task<void> {
        if (alive.expired()) co_return;
        co_await step();
    });
}

Task<void> ThermalGuard::step() {
    if (stepping_) co_return;
    // Set before the first wait; with everything on the main thread, no second step can slip in
    // between the test and this line.
    stepping_ = true;
    const auto alive = lifetime_.ref(*this);
    try {
        level_ = deps_.thermal->current();
        if (deps_.enabled() && isHot(level_)) {
            co_await demoteBusiest(alive);
        } else {
            co_await deps_.rules.promotePinned();
        }
    } catch (const std::exception&) {
        // A step reports nothing; what failed is retried by the next one.
    }
    // Placed after the catch so that a failed step clears the flag too; otherwise each later step
    // would return at once.
    if (!alive.expired()) stepping_ = false;
}

Task<void> ThermalGuard::demoteBusiest(LifetimeRef<ThermalGuard> alive) {
    const SampleSnapshot sample = co_await deps_.sampler->snapshot();
    if (alive.expired()) co_return;
    // The front app is asked for after the sample has arrived, so an app brought forward during
    // the wait is spared.
    const std::vector<SampledApp> chosen = candidates(sample.apps, deps_.frontBundleId(), deps_.hasRule, maxDemotions);
    if (chosen.empty()) co_return;

    std::vector<pid_t> pids;
    for (const auto& app : chosen) pids.insert(pids.end(), app.pids.begin(), app.pids.end());
    co_await deps_.rules.applyPids(std::move(pids), RuleMode::eco, true);
    if (alive.expired()) co_return;

    // Only apps that really went to eco are named: when every run failed,
    // nothing was slowed and there is nothing to tell.
    const std::vector<std::string> names = slowedNames(chosen);
    if (names.empty()) co_return;
    const TimePoint now = deps_.now();
    // After a notice at 0 s, a step at 299 s stays silent and one at 300 s may notify.
    if (lastNotify_ && now - *lastNotify_ < notifyInterval) co_return;
    // Set before the notice is sent, so a failed notice also uses up the interval.
    lastNotify_ = now;
    co_await announce(names);
}

std::vector<std::string> ThermalGuard::slowedNames(const std::vector<SampledApp>& demoted) const {
    // An app counts as slowed when at least one of its processes is both pinned and last set to
    // eco; either alone is not enough.
    const std::set<pid_t> pinned = deps_.rules.pinned();
    const auto& applied = deps_.rules.lastApplied();
    const auto atEco = [&](pid_t pid) {
        const auto found = applied.find(pid);
        return pinned.contains(pid) && found != applied.end() && found->second == RuleMode::eco;
    };
    std::vector<std::string> names;
    for (const auto& app : demoted) {
        if (std::ranges::any_of(app.pids, atEco)) names.push_back(app.name);
    }
    return names;
}

Task<void> ThermalGuard::announce(std::vector<std::string> names) {
    try {
        co_await deps_.notifier->notify(kNoticeTitle, noticeBody(names));
    } catch (const std::exception&) {
        // Without permission to notify the guard works on unannounced.
    }
}

std::vector<SampledApp> ThermalGuard::candidates(const std::vector<SampledApp>& apps,
                                                 const std::optional<std::string>& frontBundleId,
                                                 const std::function<bool(const std::string&)>& hasRule,
                                                 std::size_t limit) {
    std::vector<SampledApp> kept;
    for (const auto& app : apps) {
        if (isCandidate(app, frontBundleId, hasRule)) kept.push_back(app);
    }
    // Equal CPU figures keep the sample's order. isCandidate() has already dropped figures that
    // are not numbers, which would break the ordering this sort relies on.
    std::ranges::stable_sort(kept, [](const SampledApp& a, const SampledApp& b) { return a.cpu > b.cpu; });
    if (kept.size() > limit) kept.resize(limit);
    return kept;
}

} // namespace qvn
