/*
 * Turns one Input into a BackpackPlan. plan() settles the off and lid-open cases, then asks
 * triggered() whether the load, the temperature or, with no temperature, the thermal level has
 * reached its trigger. Below the trigger the plan can only report cooling and give sleep back; at
 * or above it, orderedCandidates() filters and sorts the apps, and two further filters choose
 * which to slow and which to freeze. Nothing is remembered between calls, so the caller must pass
 * in the frozen names, the cooldown names and whether the mode was active.
 */
#include "QVNCore/KeepAwake/BackpackPolicy.hpp"

#include "QVNCore/Support/NaturalCompare.hpp"
#include "QVNCore/Support/UnicodeText.hpp"
#include "QVNCore/Workload/ProcessLabel.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>

namespace qvn {

ThermalLevel thermalTrigger(BackpackIntensity intensity) {
    switch (intensity) {
    case BackpackIntensity::lenient: return ThermalLevel::critical;
    case BackpackIntensity::moderate: return ThermalLevel::serious;
    case BackpackIntensity::aggressive: return ThermalLevel::fair;
    }
    // Reached only by a value outside the enumerators; it is then treated like moderate.
    return ThermalLevel::serious;
}

namespace BackpackPolicy {
namespace {

constexpr std::string_view kHelperName = "qvn-helper";
constexpr std::string_view kSystemBundlePrefix = "com.apple.";

constexpr std::array<std::string_view, 13> kProtectedPrefixes = {
    "magpie", "orca", "claude", "codex", "opencode", "ego", "aperitif",
    "terminal", "iterm", "warp", "cursor", "visual studio code", "code",
};

constexpr std::array<std::string_view, 5> kProtectedBundleFragments = {
    "stablyai.orca", vaderoBundleFragment, "citrolabs.ego", "anthropic", "openai.codex",
};

double temperatureTrigger(const BackpackSettings& settings) { return settings.effectiveTemperature(); }

// The gap below the trigger stops the plan from flipping on small changes. With the moderate
// preset, 82 gives 77: a reading of 80 is neither triggered nor cooled.
double temperatureCoolDown(const BackpackSettings& settings) {
    return temperatureTrigger(settings) - temperatureHysteresis;
}

// Sits above the ordinary trigger, so slowing and freezing get their chance first: with a trigger
// of 82, sleep comes back at 90.
double restoreSleepTemperature(const BackpackSettings& settings) {
    return temperatureTrigger(settings) + restoreSleepMargin;
}

double workloadTrigger(const BackpackSettings& settings) { return settings.effectiveWorkload(); }

// Clamped at zero because a small threshold would put the cool-down out of reach: 5 - 10 is -5,
// which no load falls to, while 0 can still be met by an idle machine.
double workloadCoolDown(const BackpackSettings& settings) {
    return std::max(workloadTrigger(settings) - workloadHysteresis, 0.0);
}

bool usesWorkload(const Input& input) { return input.settings.basis == BackpackBasis::workload; }

// The buffer holds even the largest finite double written out in full (309 digits), so the
// conversion cannot run out of room. Rounding is for display only: 81.6 against a trigger of 82
// reads "82°C / 82°C" although triggered() is still false.
std::string wholeNumber(double value) {
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 0);
    return std::string(buffer.data(), result.ptr);
}

bool contains(const std::vector<std::string>& list, std::string_view value) {
    return std::ranges::find(list, value) != list.end();
}

// Filters shared by slowing and freezing. An app with a bundle identifier is checked against the
// whitelist by that identifier alone; the name counts only for an app without one.
bool isEligible(const SampledApp& app, const Input& input) {
    if (app.frozen || app.partial) return false;
    if (input.alreadyFrozen.contains(app.name)) return false;
    if (ProcessFilter::neverNames().contains(app.name) || app.name == kHelperName) return false;
    if (app.bundleId) {
        return !app.bundleId->starts_with(kSystemBundlePrefix) && !contains(input.settings.whitelist, *app.bundleId);
    }
    return !contains(input.settings.whitelist, app.name);
}

// Unlike the whitelist test, the name is tried even when the app has a bundle identifier, so
// either kind of entry works.
bool isBlacklisted(const SampledApp& app, const BackpackSettings& settings) {
    return contains(settings.blacklist, app.bundleId.value_or("")) || contains(settings.blacklist, app.name);
}

// A reading that is not a number sorts as the least use, so the order stays
// a strict one.
double usageKey(double value) { return std::isnan(value) ? -std::numeric_limits<double>::infinity() : value; }

// Higher use first with `descending`, lower first without.
std::strong_ordering byCpu(const SampledApp& a, const SampledApp& b, bool descending) {
    // Swapping the operands reverses the order. Descending with a at 50 and b at 10 compares 10
    // with 50, gives less, and so puts a first.
    const double first = usageKey(descending ? b.cpu : a.cpu);
    const double second = usageKey(descending ? a.cpu : b.cpu);
    if (first == second) return std::strong_ordering::equal;
    return first < second ? std::strong_ordering::less : std::strong_ordering::greater;
}

// Heaviest first: CPU decides, then memory, and the name only breaks exact ties so that the order
// does not depend on the sample.
std::strong_ordering byUsage(const SampledApp& a, const SampledApp& b) {
    if (const auto order = byCpu(a, b, true); order != 0) return order;
    if (a.memMB != b.memMB) return b.memMB <=> a.memMB;
    return naturalCompare(a.name, b.name);
}

// Least missed first: bare binaries come before other kinds, then the smaller memory, then the
// lower CPU use. This runs opposite to byUsage on both measures.
std::strong_ordering byImportance(const SampledApp& a, const SampledApp& b) {
    const bool aBare = a.kind == "bin";
    const bool bBare = b.kind == "bin";
    if (aBare != bBare) return aBare ? std::strong_ordering::less : std::strong_ordering::greater;
    if (a.memMB != b.memMB) return a.memMB <=> b.memMB;
    if (const auto order = byCpu(a, b, false); order != 0) return order;
    return naturalCompare(a.name, b.name);
}

// Positions in the user's list; an entry listed twice keeps its first.
class ListPositions {
public:
    explicit ListPositions(const std::vector<std::string>& order) {
        for (std::size_t index = 0; index < order.size(); ++index) positions_.emplace(order[index], index);
    }

    // The bundle identifier wins over the name when both are listed. An unlisted app gets the
    // largest position and so sorts after every listed one.
    std::size_t of(const SampledApp& app) const {
        if (app.bundleId) {
            if (const auto found = positions_.find(*app.bundleId); found != positions_.end()) return found->second;
        }
        if (const auto found = positions_.find(app.name); found != positions_.end()) return found->second;
        return std::numeric_limits<std::size_t>::max();
    }

private:
    std::map<std::string, std::size_t, std::less<>> positions_;
};

bool isBundleProtected(const SampledApp& app, const Input& input) {
    return app.bundleId && (isProtectedBundle(*app.bundleId) || input.protectedBundleIds.contains(*app.bundleId));
}

// Covers command-line tools launched from a protected app, whose own names would not reveal the
// link. Only freezing asks this; such a tool may still have its priority lowered.
bool startedFromProtectedApp(const SampledApp& app) {
    return app.kind == "bin" && std::ranges::any_of(app.origins, [](const ProcessOrigin& origin) {
               return isProtectedName(origin.name);
           });
}

// Leaves out apps that have their own rules, as well as those in cooldown or protected. There is
// no cap on the number of names and no size limit, unlike namesToFreeze.
std::vector<std::string> namesToLower(const std::vector<SampledApp>& candidates, const Input& input) {
    std::vector<std::string> names;
    for (const auto& app : candidates) {
        if (input.appNamesWithRules.contains(app.name) || input.cooldownNames.contains(app.name) ||
            isProtectedName(app.name) || isBundleProtected(app, input)) {
            continue;
        }
        names.push_back(app.name);
    }
    return names;
}

std::vector<std::string> namesToFreeze(const std::vector<SampledApp>& candidates, const Input& input) {
    std::vector<std::string> names;
    for (const auto& app : candidates) {
        // The cap counts names chosen, not apps looked at, so skipped apps do not use it up. Apps
        // frozen by one step are left out of the next through alreadyFrozen, which lets repeated
        // calls work down the list two at a time.
        if (names.size() == maxFreezePerStep) break;
        // The size test includes its bound: an app at 1024 MB is passed over unless large apps are
        // allowed, one at 1023 MB is not.
        if (input.alreadyFrozen.contains(app.name) || input.cooldownNames.contains(app.name) ||
            isProtectedName(app.name) ||
            (app.memMB >= largeAppThresholdMB && !input.settings.allowLargeAppFreeze) ||
            startedFromProtectedApp(app) || isBundleProtected(app, input)) {
            continue;
        }
        names.push_back(app.name);
    }
    return names;
}

// Applies under either basis, so a hot Mac can get sleep back even when the workload is what
// triggers. Without a temperature only the critical level counts.
bool mustRestoreSleep(const Input& input) {
    if (!input.settings.restoreSleep) return false;
    if (input.thermal == ThermalLevel::critical) return true;
    return input.temperatureC && *input.temperatureC >= restoreSleepTemperature(input.settings);
}

// With the lid open no app is slowed or frozen, and cooling simply repeats wasActive, so an active
// run is reported as cooling whatever the readings say. Only the critical level gives sleep back
// here; the temperature margin is not consulted.
BackpackPlan lidOpenPlan(const Input& input) {
    BackpackPlan result{{}, false, input.wasActive, "Lid open"};
    if (input.settings.restoreSleep && input.thermal == ThermalLevel::critical) {
        result.commands.push_back(BackpackCommand::restoreSleep());
        result.triggered = true;
    }
    return result;
}

} // namespace

// Reaching the trigger exactly counts. The thermal level is only a substitute for a missing
// temperature and is ignored once there is one.
bool triggered(const Input& input) {
    if (usesWorkload(input)) return input.workloadPercent >= workloadTrigger(input.settings);
    if (!input.temperatureC) return severity(input.thermal) >= severity(thermalTrigger(input.settings.intensity));
    return *input.temperatureC >= temperatureTrigger(input.settings);
}

// Not the opposite of triggered(): for moderate workload the trigger is 75 and the cool-down 65,
// and a load of 70 satisfies neither. The thermal levels have no such gap, so there one of the two
// always holds.
bool cooled(const Input& input) {
    if (usesWorkload(input)) return input.workloadPercent <= workloadCoolDown(input.settings);
    if (!input.temperatureC) return severity(input.thermal) < severity(thermalTrigger(input.settings.intensity));
    return *input.temperatureC <= temperatureCoolDown(input.settings);
}

std::string reason(const Input& input) {
    if (usesWorkload(input)) {
        return wholeNumber(input.workloadPercent) + "% / " + wholeNumber(workloadTrigger(input.settings)) + "% CPU";
    }
    if (!input.temperatureC) return "Thermal pressure " + std::string(toString(input.thermal));
    return wholeNumber(*input.temperatureC) + "°C / " + wholeNumber(temperatureTrigger(input.settings)) + "°C";
}

std::vector<SampledApp> orderedCandidates(const Input& input) {
    std::vector<SampledApp> kept;
    std::ranges::copy_if(input.apps, std::back_inserter(kept),
                         [&](const SampledApp& app) { return isEligible(app, input); });
    const BackpackSettings& settings = input.settings;
    const ListPositions positions(settings.customOrder);
    // The blacklist outranks the chosen order; that order only sorts within the blacklisted group
    // and within the rest. The comparison must stay a strict one for the sort to be valid, which
    // is why usageKey() replaces NaN.
    std::ranges::stable_sort(kept, [&](const SampledApp& a, const SampledApp& b) {
        const bool aFirst = isBlacklisted(a, settings);
        if (aFirst != isBlacklisted(b, settings)) return aFirst;
        switch (settings.freezeOrder) {
        case BackpackFreezeOrder::usage: return byUsage(a, b) < 0;
        case BackpackFreezeOrder::importance: return byImportance(a, b) < 0;
        case BackpackFreezeOrder::myList: {
            const std::size_t aPosition = positions.of(a);
            const std::size_t bPosition = positions.of(b);
            if (aPosition != bPosition) return aPosition < bPosition;
            return byUsage(a, b) < 0;
        }
        }
        return false;
    });
    return kept;
}

BackpackPlan plan(const Input& input) {
    const BackpackSettings& settings = input.settings;
    if (!settings.enabled) return {{}, false, false, "Off"};
    // Only a lid known to be open takes this path; an unknown state compares unequal to false and
    // is handled as if closed.
    if (settings.onlyWhenLidClosed && input.lidClosed == false) return lidOpenPlan(input);

    const bool restore = mustRestoreSleep(input);
    if (!triggered(input)) {
        // A restore counts as triggered even though the basis itself did not fire, and cooling
        // needs an earlier active run, so a cool Mac that never acted reports neither.
        BackpackPlan idle{{}, restore, input.wasActive && cooled(input), reason(input)};
        if (restore) idle.commands.push_back(BackpackCommand::restoreSleep());
        return idle;
    }

    BackpackPlan acting{{}, true, false, reason(input)};
    const std::vector<SampledApp> candidates = orderedCandidates(input);
    if (settings.lowerPriority) {
        // The two lists are built independently from the same candidates, so one app can be both
        // slowed and frozen in a single plan.
        if (auto names = namesToLower(candidates, input); !names.empty()) {
            acting.commands.push_back(BackpackCommand::lowerPriority(std::move(names)));
        }
    }
    if (settings.freezeApps) {
        if (auto names = namesToFreeze(candidates, input); !names.empty()) {
            acting.commands.push_back(BackpackCommand::freeze(std::move(names)));
        }
    }
    if (restore) acting.commands.push_back(BackpackCommand::restoreSleep());
    return acting;
}

bool isProtectedName(std::string_view name) {
    const std::string lower = lowercased(name);
    return protectedNames().contains(lower) ||
           std::ranges::any_of(kProtectedPrefixes, [&](std::string_view prefix) { return lower.starts_with(prefix); });
}

// The fragment may stand anywhere in the lowered identifier, so helpers and variants of an app are
// covered too. Fragments must therefore be written in lower case.
bool isProtectedBundle(std::string_view bundleId) {
    const std::string lower = lowercased(bundleId);
    return std::ranges::any_of(kProtectedBundleFragments,
                               [&](std::string_view fragment) { return lower.find(fragment) != std::string::npos; });
}

// Entries must be lower case, since isProtectedName() looks up the lowered name. The set is built
// once, on the first call, and callers share the reference.
const NameSet& protectedNames() {
    static const NameSet names = {
        "claude", "claude.exe", "codex", "opencode", "orca", "orca agents", "terminal", "iterm", "iterm2",
        "warp", "visual studio code", "code", "cursor", "magpie", "vov ediv", "quorvaneapp", "qvn-helper",
    };
    return names;
}

} // namespace BackpackPolicy
} // namespace qvn
