/*
 * Checks BackpackPolicy as plain calculation: a test fills an Input, calls a static function and
 * compares the answer, with no real process or sensor involved. The plan joins several decisions,
 * namely trigger, cool-down, restoring sleep, lid state and the choice of apps, into a command
 * list, two flags and a reason text. The helpers supply known starting points, one idle and one
 * hot enough to act, and tests then change single fields. Several tests reuse one input across
 * calls, so later expectations build on earlier assignments.
 */
#include "QVNCore/KeepAwake/BackpackPolicy.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace qvn {
namespace {

using Command = BackpackCommand;

// The defaults matter to the tests: 100 MB is far below the size that blocks freezing, and without
// a bundle identifier the whitelist matches by name.
SampledApp app(std::string name, double cpu, std::int64_t memMB = 100,
               std::optional<std::string> bundleId = std::nullopt) {
    SampledApp sampled;
    sampled.name = std::move(name);
    sampled.bundleId = std::move(bundleId);
    sampled.kind = "app";
    sampled.cpu = cpu;
    sampled.memMB = memMB;
    return sampled;
}

// Builds a sample of kind "bin" with a single origin naming the app it came from. Kind and origin
// both feed the policy: kind affects the importance order, and a binary coming from Terminal may
// be lowered but not frozen.
SampledApp bareBinary(std::string name, double cpu, std::string origin) {
    SampledApp sampled = app(std::move(name), cpu);
    sampled.kind = "bin";
    sampled.origins.push_back({std::move(origin), "app", {}, 1, {}});
    return sampled;
}

// Enabled, moderate, by temperature, lid closed, nothing sampled.
BackpackPolicy::Input baseInput() {
    BackpackPolicy::Input input;
    input.settings.enabled = true;
    input.lidClosed = true;
    return input;
}

// Keeps the order of the samples, so comparing the result checks the ranking and not just the
// membership.
std::vector<std::string> names(const std::vector<SampledApp>& apps) {
    std::vector<std::string> result;
    for (const auto& sampled : apps) result.push_back(sampled.name);
    return result;
}

TEST(BackpackPolicyTest, OffSaysSoEvenWhenCriticalWithTheLidClosed) {
    auto input = baseInput();
    input.settings.enabled = false;
    input.thermal = ThermalLevel::critical;
    input.apps = {app("Busy", 90)};
    // The plan's members are, in order, commands, triggered, cooling and reason. Off wins over
    // both the critical level and the closed lid.
    EXPECT_EQ(BackpackPolicy::plan(input), (BackpackPlan{{}, false, false, "Off"}));
}

TEST(BackpackPolicyTest, OpenLidOnlyGivesSleepBackWhenCritical) {
    auto input = baseInput();
    input.lidClosed = false;
    // 95 is above both the trigger of 82 and the level of 90 that restores sleep, yet with the lid
    // open it yields no command. The setting onlyWhenLidClosed stays at its default of true here.
    input.temperatureC = 95;
    input.apps = {app("Busy", 90)};
    input.wasActive = true;
    // Cooling is reported because an earlier tick was active, even though the reading is hot:
    // opening the lid ends the intervention.
    EXPECT_EQ(BackpackPolicy::plan(input), (BackpackPlan{{}, false, true, "Lid open"}));

    input.thermal = ThermalLevel::critical;
    // A critical level gives sleep back even with the lid open, but Busy is still left alone.
    EXPECT_EQ(BackpackPolicy::plan(input), (BackpackPlan{{Command::restoreSleep()}, true, true, "Lid open"}));

    // An unknown lid state is handled like a closed one, so the policy acts instead of waiting.
    input.lidClosed = std::nullopt;
    const auto unknownLid = BackpackPolicy::plan(input);
    EXPECT_TRUE(unknownLid.triggered);
    EXPECT_EQ(unknownLid.reason, "95°C / 82°C");
    // Lowering comes first and restoring sleep last. There is no freeze command in between,
    // because baseInput does not switch freezing on.
    EXPECT_EQ(unknownLid.commands, (std::vector{Command::lowerPriority({"Busy"}), Command::restoreSleep()}));
}

// One row of the boundary table. An empty own threshold means that the preset of the intensity
// applies. The three flags are independent, since sleep can be restored while the chosen basis
// reports cooling.
struct ThresholdCase {
    const char* name;
    BackpackBasis basis;
    std::optional<double> ownTemperature;
    std::optional<double> ownWorkload;
    std::optional<double> temperatureC;
    double workloadPercent;
    bool triggered;
    bool cooled;
    bool restoresSleep;
};

TEST(BackpackPolicyTest, TriggerCoolDownAndRestoreBoundaries) {
    using enum BackpackBasis;
    // With the moderate preset the temperature triggers at 82, cools at 77 (5 below) and restores
    // sleep at 90 (8 above). An own threshold of 70 shifts these to 65 and 78. Workload triggers
    // at 75 and cools at 65, 10 below, and an own threshold of 5 gives a cool-down of 0 instead of
    // -5. Between the two limits neither flag is set, which stops the policy from flipping back
    // and forth. Comparisons with a NaN are false, so that reading sets neither.
    const ThresholdCase cases[] = {
        {"below the moderate trigger", temperature, {}, {}, 81.9, 0, false, false, false},
        {"at the moderate trigger", temperature, {}, {}, 82.0, 0, true, false, false},
        {"at the cool-down", temperature, {}, {}, 77.0, 0, false, true, false},
        {"just above the cool-down", temperature, {}, {}, 77.1, 0, false, false, false},
        {"restores sleep from 90", temperature, {}, {}, 90.0, 0, true, false, true},
        {"just below 90", temperature, {}, {}, 89.9, 0, true, false, false},
        {"own threshold triggers", temperature, 70, {}, 70, 0, true, false, false},
        {"own threshold cools", temperature, 70, {}, 65, 0, false, true, false},
        {"own threshold restores sleep", temperature, 70, {}, 78, 0, true, false, true},
        {"not a number neither triggers nor cools", temperature, {}, {},
         std::numeric_limits<double>::quiet_NaN(), 0, false, false, false},
        {"moderate workload trigger", workload, {}, {}, {}, 75, true, false, false},
        {"moderate workload cool-down", workload, {}, {}, {}, 65, false, true, false},
        {"workload band", workload, {}, {}, {}, 70, false, false, false},
        {"own workload of 5 cools at 0 only", workload, {}, 5, {}, 0, false, true, false},
        {"own workload of 5 at 1", workload, {}, 5, {}, 1, false, false, false},
        {"workload basis restores sleep by temperature", workload, {}, {}, 91, 10, false, true, true},
    };
    for (const auto& c : cases) {
        auto input = baseInput();
        input.settings.basis = c.basis;
        input.settings.temperatureThreshold = c.ownTemperature;
        input.settings.workloadThreshold = c.ownWorkload;
        input.temperatureC = c.temperatureC;
        input.workloadPercent = c.workloadPercent;
        // Cooling in a plan needs an earlier active tick, so this is set to let plan.cooling
        // mirror cooled() directly.
        input.wasActive = true;
        EXPECT_EQ(BackpackPolicy::triggered(input), c.triggered) << c.name;
        EXPECT_EQ(BackpackPolicy::cooled(input), c.cooled) << c.name;
        const auto plan = BackpackPolicy::plan(input);
        // The emptiness check must come first, because back() on an empty vector is undefined.
        // Restoring sleep is expected as the last command.
        const bool restores = !plan.commands.empty() && plan.commands.back() == Command::restoreSleep();
        EXPECT_EQ(restores, c.restoresSleep) << c.name;
        // Restoring sleep marks the plan as triggered even if the basis did not. The last row
        // shows it: a workload of 10% is cooled, but 91 degrees restores sleep.
        EXPECT_EQ(plan.triggered, c.triggered || c.restoresSleep) << c.name;
        EXPECT_EQ(plan.cooling, c.cooled) << c.name;
    }
}

// With no temperature reading there is no band between the limits: a level either triggers or
// counts as cooled.
TEST(BackpackPolicyTest, WithoutAReadingTheThermalLevelDecides) {
    const std::pair<BackpackIntensity, ThermalLevel> lowestTriggering[] = {
        {BackpackIntensity::lenient, ThermalLevel::critical},
        {BackpackIntensity::moderate, ThermalLevel::serious},
        {BackpackIntensity::aggressive, ThermalLevel::fair},
    };
    for (const auto& [intensity, trigger] : lowestTriggering) {
        EXPECT_EQ(thermalTrigger(intensity), trigger);
        for (const ThermalLevel level : allCases<ThermalLevel>()) {
            auto input = baseInput();
            input.settings.intensity = intensity;
            input.thermal = level;
            // The comparison goes through severity, which gives the levels an order. With
            // moderate, for instance, serious and critical trigger, while fair cools.
            const bool expected = severity(level) >= severity(trigger);
            EXPECT_EQ(BackpackPolicy::triggered(input), expected) << toString(intensity) << ' ' << toString(level);
            EXPECT_EQ(BackpackPolicy::cooled(input), !expected) << toString(intensity) << ' ' << toString(level);
        }
    }
    auto input = baseInput();
    input.thermal = ThermalLevel::serious;
    // Without a reading there are no numbers to show, so the reason names the level.
    EXPECT_EQ(BackpackPolicy::reason(input), "Thermal pressure serious");
}

// Rounding affects the text alone. A reading of 81.9 prints as 82, the same as the preset, yet the
// boundary table shows that it does not trigger.
TEST(BackpackPolicyTest, ReasonsRoundToWholeNumbers) {
    auto input = baseInput();
    input.settings.basis = BackpackBasis::workload;
    input.workloadPercent = 42.4;
    EXPECT_EQ(BackpackPolicy::reason(input), "42% / 75% CPU");
    input.settings.basis = BackpackBasis::temperature;
    input.temperatureC = 81.6;
    input.settings.temperatureThreshold = 70.2;
    EXPECT_EQ(BackpackPolicy::reason(input), "82°C / 70°C");
}

TEST(BackpackPolicyTest, RestoreWithoutTriggerAndTriggerWithoutCommands) {
    auto input = baseInput();
    input.settings.basis = BackpackBasis::workload;
    input.thermal = ThermalLevel::critical;
    input.workloadPercent = 10;
    input.apps = {app("Busy", 90)};
    // The critical level restores sleep although 10% is far below the trigger, so Busy is not
    // lowered. Cooling stays false even at that low workload because wasActive was not set.
    EXPECT_EQ(BackpackPolicy::plan(input), (BackpackPlan{{Command::restoreSleep()}, true, false, "10% / 75% CPU"}));

    input.thermal = ThermalLevel::nominal;
    input.workloadPercent = 80;
    // With both measures switched off the plan still reports that it triggered, so callers must
    // not take an empty command list to mean idle.
    input.settings.lowerPriority = false;
    input.settings.freezeApps = false;
    EXPECT_EQ(BackpackPolicy::plan(input), (BackpackPlan{{}, true, false, "80% / 75% CPU"}));
}

TEST(BackpackPolicyTest, CoolingNeedsAnEarlierActiveTick) {
    auto input = baseInput();
    // 60 lies below the cool-down of 77 in both calls; the earlier tick alone makes the
    // difference.
    input.temperatureC = 60;
    EXPECT_FALSE(BackpackPolicy::plan(input).cooling);
    input.wasActive = true;
    EXPECT_TRUE(BackpackPolicy::plan(input).cooling);
}

// Hot enough to act, lowering and freezing both on.
BackpackPolicy::Input actingInput(std::vector<SampledApp> apps) {
    auto input = baseInput();
    // 85 sits between the trigger of 82 and the sleep-restoring level of 90, so these plans lower
    // and freeze but do not add a restoreSleep command.
    input.temperatureC = 85;
    input.settings.freezeApps = true;
    input.apps = std::move(apps);
    return input;
}

TEST(BackpackPolicyTest, LowersEveryEligibleAppAndFreezesTwo) {
    std::vector<SampledApp> apps;
    // CPU use falls from 50 to 41 by index, so the order of creation is already the order by usage
    // that the commands must follow.
    for (int index = 0; index < 10; ++index) apps.push_back(app("App" + std::to_string(index), 50.0 - index));
    const auto plan = BackpackPolicy::plan(actingInput(apps));
    ASSERT_EQ(plan.commands.size(), 2u);
    EXPECT_EQ(plan.commands[0], Command::lowerPriority(names(apps)));
    // Freezing stops at the first two candidates, while lowering took all ten.
    EXPECT_EQ(plan.commands[1], Command::freeze({"App0", "App1"}));
    EXPECT_TRUE(plan.triggered);
    EXPECT_EQ(plan.reason, "85°C / 82°C");
}

TEST(BackpackPolicyTest, LargeAppsAreFrozenOnlyWhenAllowed) {
    // 1024 MB counts as large and 1023 MB does not, which pins the limit from both sides. Index 1
    // is the freeze command because lowering comes first.
    auto input = actingInput({app("Huge", 30, 1024), app("Big", 20, 1023)});
    EXPECT_EQ(BackpackPolicy::plan(input).commands[1], Command::freeze({"Big"}));
    input.settings.allowLargeAppFreeze = true;
    // Huge leads once it is allowed, since it uses 30% CPU against 20% for Big.
    EXPECT_EQ(BackpackPolicy::plan(input).commands[1], Command::freeze({"Huge", "Big"}));
}

TEST(BackpackPolicyTest, FiltersOfLoweringAndFreezing) {
    auto input = actingInput({
        app("Ruled", 90),
        app("Resumed", 80),
        app("Guarded", 70, 100, "org.example.guarded"),
        bareBinary("node", 60, "Terminal"),
        app("Plain", 50),
    });
    // The three filters differ in reach. An app with rules is kept out of lowering but not out of
    // freezing, whereas a name in cooldownNames or a protected bundle identifier is kept out of
    // both commands.
    input.appNamesWithRules = {"Ruled"};
    input.cooldownNames = {"Resumed"};
    input.protectedBundleIds = {"org.example.guarded"};
    input.settings.freezeApps = true;
    const auto plan = BackpackPolicy::plan(input);
    ASSERT_EQ(plan.commands.size(), 2u);
    EXPECT_EQ(plan.commands[0], Command::lowerPriority({"node", "Plain"}))
        << "a ruled app is not lowered; a binary from a protected app is";
    EXPECT_EQ(plan.commands[1], Command::freeze({"Ruled", "Plain"})) << "a ruled app may be frozen; that binary not";
}

TEST(BackpackPolicyTest, ProtectedNamesAndBundles) {
    for (const char* name : {"Terminal", "iTerm2", "Claude Helper", "CODEX", "Code - Insiders", "qvn-helper",
                             "Vov Ediv", "ORCA Agents", "Égo"}) {
        // The text is wrapped in a string_view because comparing two char pointers would compare
        // addresses. Égo is the one name here that must not match, so an accented letter is not
        // treated as a plain one.
        EXPECT_EQ(BackpackPolicy::isProtectedName(name), std::string_view(name) != "Égo") << name;
    }
    EXPECT_FALSE(BackpackPolicy::isProtectedName("Safari"));
    // Encoder contains "code" in the middle, so protection must not rest on finding a protected
    // name anywhere inside the text.
    EXPECT_FALSE(BackpackPolicy::isProtectedName("Encoder"));
    for (const char* bundle : {"com.Anthropic.claudefordesktop", "dev.StablyAI.orca", "com.vadero.app",
                               "io.citrolabs.ego", "com.openai.codex"}) {
        EXPECT_TRUE(BackpackPolicy::isProtectedBundle(bundle)) << bundle;
    }
    // com.openai.codex is protected and this one is not, so sharing the first two parts of an
    // identifier is not enough for this family.
    EXPECT_FALSE(BackpackPolicy::isProtectedBundle("com.openai.chat"));
    // Pins the size of the list; adding or removing a protected name means updating this number
    // too.
    EXPECT_EQ(BackpackPolicy::protectedNames().size(), 17u);

    const auto plan = BackpackPolicy::plan(actingInput({app("Terminal", 90), app("iTerm2", 80),
                                                        app("Claude Helper", 70),
                                                        app("Chat", 60, 100, "com.ANTHROPIC.chat"), app("Mail", 1)}));
    // Mail uses just 1% CPU and is still chosen, because the four busier apps are protected by
    // name or by bundle.
    EXPECT_EQ(plan.commands, (std::vector{Command::lowerPriority({"Mail"}), Command::freeze({"Mail"})}));
}

TEST(BackpackPolicyTest, CandidatesLeaveOutFrozenSystemAndWhitelistedApps) {
    SampledApp frozen = app("Frozen", 90);
    frozen.frozen = true;
    SampledApp partial = app("Partial", 90);
    partial.partial = true;
    // Frozen and Partial drop out through their own flags and Known through alreadyFrozen below.
    // Finder has a com.apple identifier, and qvn-helper has a protected name. Kept ranks before
    // ByName2 by CPU use, 30 against 20.
    auto input = actingInput({frozen, partial, app("Known", 80), app("Finder", 70, 100, "com.apple.finder"),
                              app("Listed", 60, 100, "org.example.listed"), app("ByName", 50), app("qvn-helper", 40),
                              app("Kept", 30, 100, "org.example.kept"), app("ByName2", 20, 100, "org.example.by")});
    input.alreadyFrozen = {"Known"};
    input.settings.whitelist = {"org.example.listed", "ByName", "ByName2"};
    EXPECT_EQ(names(BackpackPolicy::orderedCandidates(input)), (std::vector<std::string>{"Kept", "ByName2"}))
        << "the whitelist holds bundle identifiers; only an app without one is matched by name";
}

TEST(BackpackPolicyTest, Orders) {
    // The origin Finder does not rule this binary out, although an app with Finder's own
    // identifier is no candidate.
    SampledApp tool = bareBinary("tool", 1, "Finder");
    // Three apps share 5% CPU on purpose, so ties have to be settled by memory and then by name.
    const std::vector<SampledApp> apps = {app("file10", 5, 300), app("file2", 5, 300), app("Heavy", 5, 900),
                                          app("Busy", 40, 100), tool,
                                          app("Idle", 0, 50, "org.example.idle")};
    struct OrderCase {
        const char* name;
        BackpackFreezeOrder order;
        std::vector<std::string> blacklist;
        std::vector<std::string> customOrder;
        std::vector<std::string> expected;
    };
    using enum BackpackFreezeOrder;
    // By usage, higher CPU goes first, then more memory, so Heavy leads the three at 5%. Names
    // compare numerically, placing file2 before file10. By importance, the binary goes first and
    // the rest follow from 50 MB up to 900 MB. Blacklisted apps move to the front but keep usage
    // order among themselves: file10 at 5% precedes Idle at 0%, although the list names Idle
    // first. The custom list, by contrast, keeps its written order.
    const OrderCase cases[] = {
        {"usage", usage, {}, {}, {"Busy", "Heavy", "file2", "file10", "tool", "Idle"}},
        {"importance", importance, {}, {}, {"tool", "Idle", "Busy", "file2", "file10", "Heavy"}},
        {"blacklist first, by bundle or name", usage, {"org.example.idle", "file10"}, {},
         {"file10", "Idle", "Busy", "Heavy", "file2", "tool"}},
        {"my list, then by usage", myList, {}, {"file2", "org.example.idle"},
         {"file2", "Idle", "Busy", "Heavy", "file10", "tool"}},
        {"a repeated entry keeps its first place", myList, {}, {"Heavy", "tool", "Heavy"},
         {"Heavy", "tool", "Busy", "file2", "file10", "Idle"}},
        {"blacklist beats my list", myList, {"tool"}, {"file2"}, {"tool", "file2", "Busy", "Heavy", "file10", "Idle"}},
    };
    for (const auto& c : cases) {
        // No temperature is set, which shows that ranking candidates does not depend on the policy
        // having triggered.
        auto input = baseInput();
        input.apps = apps;
        input.settings.freezeOrder = c.order;
        input.settings.blacklist = c.blacklist;
        input.settings.customOrder = c.customOrder;
        EXPECT_EQ(names(BackpackPolicy::orderedCandidates(input)), c.expected) << c.name;
    }
}

} // namespace
} // namespace qvn
