/*
 * Checks the logic behind the backpack card: the status line, the edits to the stored settings,
 * the question before automatic pausing and the variable that opens the sheet. The status line is
 * worked out from a status and the settings, by rules tried in a fixed order. The edits take
 * settings and return a changed copy, so each is compared with an expected value built from the
 * same stored settings.
 */
#include "QuorvaneApp/State/Timer/BackpackCardModel.hpp"

#include <gtest/gtest.h>

#include <map>

namespace qvn {
namespace {

// An enabled status with a sample but not active and with the lid state unset, from which the
// cases below start.
BackpackStatus sampled() {
    BackpackStatus status;
    status.enabled = true;
    status.hasSample = true;
    return status;
}

TEST(BackpackCardModel, StatusLineTakesTheFirstRuleThatApplies) {
    BackpackSettings settings;  // temperature basis, only with the lid closed
    struct Case {
        const char* name;
        BackpackStatus status;
        BackpackStatusLine expected;
    };
    // There is no sample yet, so neither the active flag nor the critical level may show.
    BackpackStatus starting;
    starting.active = true;
    starting.thermal = ThermalLevel::critical;
    // Active and hot, but under the default settings an open lid must win over both.
    BackpackStatus lidOpen = sampled();
    lidOpen.lidClosed = false;
    lidOpen.active = true;
    lidOpen.thermal = ThermalLevel::serious;
    BackpackStatus active = sampled();
    active.active = true;
    active.reason = "R";
    active.frozenNames = {"Orca", "Vadero"};
    BackpackStatus activeNothingPaused = active;
    activeNothingPaused.frozenNames.clear();
    BackpackStatus monitoring = sampled();
    monitoring.lidClosed = true;
    monitoring.thermal = ThermalLevel::fair;
    // The lid state stays unset, so the line leaves the lid out instead of guessing.
    BackpackStatus withSensor = sampled();
    withSensor.temperatureC = 61;
    withSensor.reason = "61 °C";

    const Case cases[] = {
        {"before a sample, even when hot", starting, {uiKey("Starting…"), true}},
        {"lid open while hot", lidOpen, {uiKey("Lid open — no action"), true}},
        {"active with paused apps", active, {verbatim("Active · R · paused 2"), true}},
        {"active, nothing paused", activeNothingPaused, {verbatim("Active · R"), true}},
        {"no sensor, lid closed", monitoring, {verbatim("Monitoring thermal pressure · lid closed · Fair"), false}},
        {"sensor, lid unknown", withSensor, {verbatim("Monitoring · 61 °C"), false}},
    };
    for (const Case& c : cases) EXPECT_EQ(backpackStatusLine(c.status, settings), c.expected) << c.name;

    settings.onlyWhenLidClosed = false;
    // The same status is no longer stopped by the open lid and reaches the active rule. Its reason
    // is empty, so the text ends right after the separator.
    EXPECT_EQ(backpackStatusLine(lidOpen, settings).text.text, "Active · ");
    settings.basis = BackpackBasis::workload;
    monitoring.reason = "CPU 12%";
    // With the workload basis the reason takes the place of the thermal level, although the status
    // still holds one.
    EXPECT_EQ(backpackStatusLine(monitoring, settings).text, verbatim("Monitoring · lid closed · CPU 12%"));
}

TEST(BackpackCardModel, EditsChangeOnlyTheirFields) {
    BackpackSettings stored;
    stored.temperatureThreshold = 70;
    stored.workloadThreshold = 50;
    stored.whitelist = {"com.example.keep"};

    BackpackSettings expected = stored;
    // Choosing an intensity clears both custom thresholds, while the whitelist has to survive.
    expected.temperatureThreshold.reset();
    expected.workloadThreshold.reset();
    expected.intensity = BackpackIntensity::aggressive;
    EXPECT_EQ(withBackpackIntensity(stored, BackpackIntensity::aggressive), expected);
    expected.intensity = stored.intensity;
    EXPECT_EQ(withBackpackIntensity(stored, stored.intensity), expected) << "a click on the selected one clears too";

    expected = stored;
    expected.enabled = true;
    EXPECT_EQ(withBackpackEnabled(stored, true), expected);
    expected = stored;
    expected.freezeApps = true;
    EXPECT_EQ(withAutoPause(stored, true), expected);

    // Turning automatic pausing on needs a question first; turning it off is stored directly.
    EXPECT_EQ(autoPauseStep(true), AutoPauseStep::ask);
    EXPECT_EQ(autoPauseStep(false), AutoPauseStep::store);
}

TEST(BackpackCardModel, OnlyTheExactWordOpensTheSheet) {
    const std::map<const char*, std::optional<std::string>> cases{
        {"backpack", "backpack"}, {"Backpack", "Backpack"}, {"empty", ""}, {"unset", std::nullopt}};
    for (const auto& [name, value] : cases) {
        // Answers for this one variable only, so reading any other name would find it unset and
        // fail the first case. It refers to the loop's value and must not outlive the iteration.
        const EnvironmentLookup variables = [&value](const std::string& variable) {
            return variable == "QVN_SMOKE_SHEET" ? value : std::nullopt;
        };
        EXPECT_EQ(opensBackpackSheet(variables), std::string(name) == "backpack") << name;
    }
}

} // namespace
} // namespace qvn
