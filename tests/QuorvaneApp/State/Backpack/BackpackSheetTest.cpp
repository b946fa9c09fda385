/*
 * Checks the plain functions behind the Backpack sheet and its app picker, with no app state,
 * timers or executor. The sheet's edits change a BackpackSettings draft in place, and the text,
 * row and threshold functions are then read back from that same draft. When the sheet is done,
 * settingsOnDone() merges its copy with the settings current at that moment. The picker filters
 * and sorts the running apps first and then marks those already on the target list.
 */
#include "QuorvaneApp/State/Backpack/BackpackSheet.hpp"

#include "QuorvaneApp/State/Backpack/AppPickerModel.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

TEST(BackpackSheet, ThresholdsFollowThePresetUntilASliderMoves) {
    BackpackSettings draft;  // moderate
    // Without a custom threshold the value comes from the preset: 82 °C and 75% for moderate.
    EXPECT_EQ(thresholdText(thresholdValue(draft, BackpackBasis::temperature), BackpackBasis::temperature), "82°C");
    EXPECT_EQ(thresholdText(thresholdValue(draft, BackpackBasis::workload), BackpackBasis::workload), "75%");
    EXPECT_FALSE(usePresetShown(draft));

    // The two thresholds are independent: 68 replaces the workload value only, and temperature
    // still gives the preset's 82. The reset to the preset is offered as soon as either of them is
    // custom, whichever basis is selected.
    setThreshold(draft, BackpackBasis::workload, 68);
    EXPECT_EQ(thresholdText(thresholdValue(draft, BackpackBasis::workload), BackpackBasis::workload), "68%");
    EXPECT_TRUE(usePresetShown(draft));
    draft.basis = BackpackBasis::temperature;
    EXPECT_TRUE(usePresetShown(draft)) << "still shown on the other basis";
    EXPECT_EQ(thresholdValue(draft, BackpackBasis::temperature), 82);

    // Only the custom values go; the chosen intensity stays.
    clearCustomThresholds(draft);
    EXPECT_FALSE(usePresetShown(draft));
    EXPECT_EQ(draft.intensity, BackpackIntensity::moderate);
}

TEST(BackpackSheet, ChoosingAPresetClearsBothThresholds) {
    BackpackSettings draft;
    setThreshold(draft, BackpackBasis::temperature, 70);
    setThreshold(draft, BackpackBasis::workload, 50);
    choosePreset(draft, BackpackIntensity::aggressive);
    EXPECT_EQ(draft.intensity, BackpackIntensity::aggressive);
    EXPECT_FALSE(draft.temperatureThreshold);
    EXPECT_FALSE(draft.workloadThreshold);
    EXPECT_EQ(thresholdValue(draft, BackpackBasis::temperature), 74);

    // Aggressive is already selected here, so choosePreset() must not return early when the
    // intensity is unchanged, or the custom 50 would survive.
    setThreshold(draft, BackpackBasis::workload, 50);
    choosePreset(draft, BackpackIntensity::aggressive);
    EXPECT_FALSE(usePresetShown(draft)) << "the selected preset clears too";
}

TEST(BackpackSheet, MyListArrowsSwapNeighboursAndStopAtTheEnds) {
    BackpackSettings draft;
    draft.customOrder = {"a"};
    // The two flags tell whether the row can move up and down. A single row is both first and
    // last, so it gets neither.
    EXPECT_EQ(myListRows(draft, [](const std::string& id) { return id; }),
              (std::vector<MyListRow>{{"a", "1.", "a", false, false}}));

    draft.customOrder = {"a", "b", "c"};
    const auto rows = myListRows(draft, [](const std::string& id) { return "App " + id; });
    EXPECT_EQ(rows.front(), (MyListRow{"a", "1.", "App a", false, true}));
    EXPECT_EQ(rows[1], (MyListRow{"b", "2.", "App b", true, true}));
    EXPECT_EQ(rows.back(), (MyListRow{"c", "3.", "App c", true, false}));

    // The offset is a direction in the list: +1 swaps with the next entry, -1 with the previous
    // one. From a, b, c, moving "a" by +1 gives b, a, c, and -1 restores it.
    move(draft, "a", +1);
    EXPECT_EQ(draft.customOrder, (std::vector<std::string>{"b", "a", "c"}));
    move(draft, "a", -1);
    EXPECT_EQ(draft.customOrder, (std::vector<std::string>{"a", "b", "c"}));
    // The first two calls would step outside the list, and the third names an identifier that
    // isn't in it. All three must leave the order as it was.
    move(draft, "a", -1);
    move(draft, "c", +1);
    move(draft, "x", +1);
    EXPECT_EQ(draft.customOrder, (std::vector<std::string>{"a", "b", "c"})) << "ends and strangers change nothing";
}

TEST(BackpackSheet, AddConsultsOnlyItsListAndRemoveTakesEveryCopy) {
    BackpackSettings draft;
    draft.whitelist = {"org.example.a"};
    // A duplicate is refused only within the list being added to, so the whitelist keeps one entry
    // while the blacklist still accepts the same identifier.
    add(draft, "org.example.a", PickerTarget::whitelist);
    EXPECT_EQ(draft.whitelist, (std::vector<std::string>{"org.example.a"}));
    add(draft, "org.example.a", PickerTarget::blacklist);
    EXPECT_EQ(draft.blacklist, (std::vector<std::string>{"org.example.a"})) << "both lists may hold it";

    // The copies of "x" are not adjacent, so a removal that stopped at the first match would leave
    // one behind.
    draft.customOrder = {"x", "y", "x", "z"};
    removeFromMyList(draft, "x");
    EXPECT_EQ(draft.customOrder, (std::vector<std::string>{"y", "z"}));
    draft.blacklist = {"p", "q", "p"};
    removeFrom(draft, PickerTarget::blacklist, "p");
    EXPECT_EQ(draft.blacklist, (std::vector<std::string>{"q"}));
    EXPECT_EQ(draft.whitelist, (std::vector<std::string>{"org.example.a"}));
}

TEST(BackpackSheet, DisplayNamePrefersRunningThenSampledThenTheIdentifier) {
    const std::vector<RunningApp> running{{"org.example.notes", "Notes", 10, "/Applications/Notes.app"}};
    SampleSnapshot sample;
    // The app without an identifier stands first in the sample, so the lookup has to pass over it
    // to reach the others.
    SampledApp noId;
    noId.name = "bare";
    SampledApp tool;
    tool.name = "Tool";
    tool.bundleId = "org.example.tool";
    // Notes is both running and sampled, under different names, which shows that the running app's
    // name wins.
    SampledApp notes = tool;
    notes.name = "Notes (sampled)";
    notes.bundleId = "org.example.notes";
    sample.apps = {noId, notes, tool};
    EXPECT_EQ(displayName("org.example.notes", running, sample), "Notes");
    EXPECT_EQ(displayName("org.example.tool", running, sample), "Tool");
    EXPECT_EQ(displayName("org.example.gone", running, sample), "org.example.gone");
    EXPECT_EQ(displayName("org.example.tool", running, std::nullopt), "org.example.tool");
}

TEST(BackpackSheet, CooldownCaptionCountsWholeMinutesAndNoneBelowZero) {
    // Seconds are cut down to whole minutes, so 90 gives 1 and 30 gives 0. Dividing -90 by 60
    // would give -1, so the caption needs its lower limit of 0.
    for (const auto& [seconds, minutes] : {std::pair{300, "5"}, {90, "1"}, {30, "0"}, {-90, "0"}}) {
        EXPECT_EQ(cooldownDetail(seconds),
                  uiKey("A manual unfreeze starts a %1-minute cooldown so the next tick cannot re-freeze the app.",
                        {minutes}))
            << seconds;
    }
}

TEST(BackpackSheet, TemperatureSliderWorksOnlyWithAReading) {
    BackpackStatus status;
    EXPECT_FALSE(hasTemperatureReading(status));
    EXPECT_EQ(temperatureStatusText(status), uiKey("Reading the temperature sensor…"));
    // A sample without a temperature means that there is no usable sensor, which is not the same
    // as still waiting for the first sample. The slider stays off in both cases, but the text
    // differs.
    status.hasSample = true;
    EXPECT_FALSE(hasTemperatureReading(status));
    EXPECT_EQ(temperatureStatusText(status).text.substr(0, 17), "No numeric sensor");
    status.temperatureC = 61;
    EXPECT_TRUE(hasTemperatureReading(status));
}

TEST(BackpackSheet, DoneKeepsWhatAPeerChangedMeanwhile) {
    BackpackSettings copy;  // enabled, cooldown 300 when the sheet opened
    copy.enabled = true;
    copy.intensity = BackpackIntensity::aggressive;
    copy.whitelist = {"org.example.a"};
    copy.freezeOrder = BackpackFreezeOrder::myList;
    BackpackSettings opened;
    opened.enabled = true;
    EXPECT_EQ(settingsOnDone(copy, opened), copy) << "with no change meanwhile the copy is stored as it is";

    // The peer's change touches three fields. Enabled and cooldown are taken from the current
    // settings, because the sheet doesn't edit them, while the peer's lenient intensity loses to
    // the sheet's aggressive.
    BackpackSettings current = opened;
    current.enabled = false;
    current.manualThawCooldownSeconds = 600;
    current.intensity = BackpackIntensity::lenient;
    const BackpackSettings stored = settingsOnDone(copy, current);
    EXPECT_FALSE(stored.enabled);
    EXPECT_EQ(stored.manualThawCooldownSeconds, 600);
    EXPECT_EQ(stored.intensity, BackpackIntensity::aggressive) << "what the sheet edits comes from its copy";
    EXPECT_EQ(stored.whitelist, copy.whitelist);
    EXPECT_EQ(stored.freezeOrder, BackpackFreezeOrder::myList);
}

// The name comes first here but second in RunningApp, hence the swapped initializers. The pid and
// the empty path are only fillers.
RunningApp app(std::string name, std::string bundleId) { return {std::move(bundleId), std::move(name), 1, ""}; }

TEST(AppPickerModel, ListsOnlyIdentifiedAppsMatchingTheSearchInFinderOrder) {
    const std::vector<RunningApp> apps{app("App 10", "org.example.ten"), app("Nameless", ""),
                                       app("App 9", "org.example.nine"), app("Zed", "org.example.tool"),
                                       app("Notes", "com.example.notes")};
    const auto names = [](const std::vector<RunningApp>& shown) {
        std::vector<std::string> names;
        for (const RunningApp& a : shown) names.push_back(a.name);
        return names;
    };
    // Digits are compared as numbers, so "App 9" comes before "App 10"; a plain character
    // comparison would put "App 10" first.
    EXPECT_EQ(names(filteredApps(apps, "")), (std::vector<std::string>{"App 9", "App 10", "Notes", "Zed"}));
    // The search ignores case and looks at identifiers as well as names: Zed matches through
    // org.example.tool, while Notes, under com.example, drops out.
    EXPECT_EQ(names(filteredApps(apps, "ORG.EXAMPLE")), (std::vector<std::string>{"App 9", "App 10", "Zed"}));
    EXPECT_EQ(names(filteredApps(apps, "note")), (std::vector<std::string>{"Notes"}));
    EXPECT_TRUE(filteredApps(apps, "Nameless").empty()) << "an app without an identifier is never listed";

    const auto rows = pickerRows(apps, {"org.example.nine"}, "app");
    // The rows keep the filtered order, and the flag marks an app whose identifier is already on
    // the list passed in, here only App 9.
    EXPECT_EQ(rows, (std::vector<PickerRow>{{"App 9", "org.example.nine", true}, {"App 10", "org.example.ten", false}}));
}

TEST(AppPickerModel, CountSaysAppForOne) {
    // Zero takes the plural text; only exactly one has a key of its own.
    EXPECT_EQ(runningAppCount(0), uiKey("%1 running apps", {"0"}));
    EXPECT_EQ(runningAppCount(1), uiKey("%1 running app", {"1"}));
    EXPECT_EQ(runningAppCount(2), uiKey("%1 running apps", {"2"}));
}

} // namespace
} // namespace qvn
