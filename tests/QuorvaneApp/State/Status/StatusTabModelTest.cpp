// The Status tab's model: the subtitle with the display asleep and awake,
// score colours and labels at their edges, the metric texts, the chips and
// the frozen card, and what the cores card shows.

#include "QuorvaneApp/State/Status/StatusTabModel.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace qvn {
namespace {

// Default inputs mean no session, no lease, no power reading and no core sample; each test sets
// only what it checks.
StatusInputs idle() { return {}; }

// A chip carries a text key and its arguments apart. Filling them in here gives the untranslated
// text, so the expectations can be plain strings.
std::vector<std::string> chipTexts(const StatusView& view) {
    std::vector<std::string> texts;
    for (const StatusChip& chip : view.chips) texts.push_back(fillArguments(chip.text.text, chip.text.arguments));
    return texts;
}

TEST(StatusTabModelTest, SubtitleByWhatKeepsTheMacAwakeAndTheDisplay) {
    struct Case {
        SessionKind kind;
        bool leaseActive;
        bool displayAsleep;
        const char* subtitle;
    };
    // A session wins over a lease, as the first row shows with both present. The display makes a
    // difference only when neither is there, in the last two rows.
    const Case cases[] = {
        {SessionKind::timed, true, true, "Keeping this Mac awake"},
        {SessionKind::forever, false, false, "Keeping this Mac awake"},
        {SessionKind::idle, true, true, "Kept awake by agents"},
        {SessionKind::idle, false, true, "Sleep is allowed"},
        {SessionKind::idle, false, false, "Keep-awake is off"},
    };
    for (const Case& each : cases) {
        StatusInputs inputs = idle();
        inputs.session.kind = each.kind;
        inputs.agentLeaseActive = each.leaseActive;
        inputs.displayAsleep = each.displayAsleep;
        const StatusView view = statusView(inputs);
        EXPECT_EQ(view.subtitle, uiKey(each.subtitle)) << each.subtitle;
        // Either a session or a lease is enough to enable it; the state of the display plays no
        // part.
        EXPECT_EQ(view.whyAwake.sleepNowEnabled, each.kind != SessionKind::idle || each.leaseActive);
    }
}

TEST(StatusTabModelTest, TheStatusInputCountsALeaseAsASessionAndNoPowerReadingAsAC) {
    StatusInputs inputs = idle();
    inputs.agentLeaseActive = true;
    // With only the lease set, the missing readings take their defaults: mains power, no
    // percentage and a load of 0.
    const MacStatusInput input = statusInput(inputs);
    EXPECT_TRUE(input.sessionActive);
    EXPECT_TRUE(input.onAC);
    EXPECT_EQ(input.batteryPercent, std::nullopt);
    EXPECT_EQ(input.load, 0);

    inputs.power = PowerSnapshot{false, 12};
    inputs.coreLoad = CoreLoadSample{{0.2, 0.6}, {0, 1}, {}};
    EXPECT_FALSE(statusInput(inputs).onAC);
    EXPECT_EQ(statusInput(inputs).batteryPercent, 12);
    // The load is the mean over the cores: (0.2 + 0.6) / 2 = 0.4.
    EXPECT_DOUBLE_EQ(statusInput(inputs).load, 0.4);
}

TEST(StatusTabModelTest, ScoreColoursAndLabelsAtTheirEdges) {
    // The label changes at 80, 60, 40 and 20, but the colour only at 60 and 40. So 79 and 80
    // differ in label and share teal, and everything below 40 is orange.
    const std::tuple<int, const char*, Srgb> cases[] = {
        {80, "Ready", palette::teal},   {79, "Working", palette::teal}, {60, "Working", palette::teal},
        {59, "Warm", palette::amber},   {40, "Warm", palette::amber},   {39, "Hot", palette::orange},
        {20, "Hot", palette::orange},   {19, "Critical", palette::orange}, {5, "Critical", palette::orange},
    };
    for (const auto& [score, label, colour] : cases) {
        EXPECT_EQ(MacStatus::energyLabel(score), label) << score;
        EXPECT_EQ(scoreColour(score), colour) << score;
    }
    // The list runs from the lowest band to the highest.
    EXPECT_EQ(energyLabelTexts(), (std::vector<std::string>{"Critical", "Hot", "Warm", "Working", "Ready"}));
}

TEST(StatusTabModelTest, MetricTexts) {
    EXPECT_EQ(temperatureText(52.34), "52.3 °C");
    EXPECT_EQ(temperatureText(std::nullopt), "—");
    EXPECT_EQ(batteryText(PowerSnapshot{true, 80}), "80% · AC");
    EXPECT_EQ(batteryText(PowerSnapshot{false, 80}), "80% · Battery");
    // Without a percentage the whole text is a dash, even though the power source is known.
    EXPECT_EQ(batteryText(PowerSnapshot{true, std::nullopt}), "—");
    EXPECT_EQ(batteryText(std::nullopt), "—");
    EXPECT_EQ(loadText(CoreLoadSample{{0.42}, {}, {}}), "42%");
    // The mean of 1.7 and 1.0 is above 1 and shows as 100%. Negative and NaN loads show as 0%, so
    // the text stays within 0 to 100.
    EXPECT_EQ(loadText(CoreLoadSample{{1.7, 1.0}, {}, {}}), "100%");
    EXPECT_EQ(loadText(CoreLoadSample{{-0.5}, {}, {}}), "0%");
    EXPECT_EQ(loadText(CoreLoadSample{{std::nan("")}, {}, {}}), "0%");
    // A sample without cores reads as no reading, which differs from a core at 0%.
    EXPECT_EQ(loadText(CoreLoadSample{}), "—");
    EXPECT_EQ(loadText(std::nullopt), "—");

    StatusInputs inputs = idle();
    inputs.thermal = ThermalLevel::serious;
    const StatusView view = statusView(inputs);
    // The rows are checked by position below, so a wrong count has to stop the test before the
    // indexing.
    ASSERT_EQ(view.energy.metrics.size(), 4u);
    EXPECT_EQ(view.energy.metrics[0], (MetricRow{uiKey("Thermal"), "Serious"}));
    EXPECT_EQ(view.energy.metrics[1].title, uiKey("Load"));
    EXPECT_EQ(view.energy.metrics[3].title, uiKey("Temperature"));
    // The expected label is worked out from the view's own score, so this holds whatever score
    // these inputs give.
    EXPECT_EQ(view.energy.label, uiKey(std::string(MacStatus::energyLabel(view.energy.score))));
}

TEST(StatusTabModelTest, ChipsAndTheFrozenCard) {
    StatusInputs inputs = idle();
    EXPECT_TRUE(statusView(inputs).chips.empty());
    EXPECT_TRUE(statusView(inputs).frozenNames.empty());

    inputs.frozenNames = {"Orca"};
    EXPECT_EQ(chipTexts(statusView(inputs)), (std::vector<std::string>{"Frozen 1"}));
    // The count travels as an argument of the key, not as part of it, so one translation serves
    // every number.
    EXPECT_EQ(statusView(inputs).chips[0].text, uiKey("Frozen %1", {"1"}));
    EXPECT_EQ(statusView(inputs).frozenNames, inputs.frozenNames);

    inputs.frozenNames = {"Orca", "Vadero"};
    inputs.lidClosed = true;
    // The lid chip comes before the frozen chip, which is why index 0 is the lid's icon below.
    EXPECT_EQ(chipTexts(statusView(inputs)), (std::vector<std::string>{"Lid closed", "Frozen 2"}));
    EXPECT_EQ(statusView(inputs).chips[0].icon, "laptopcomputer");

    // An unknown lid state gives no chip, the same as an open lid; only a definite true adds one.
    inputs.lidClosed = std::nullopt;
    EXPECT_EQ(chipTexts(statusView(inputs)), (std::vector<std::string>{"Frozen 2"}));
    inputs.lidClosed = false;
    EXPECT_EQ(chipTexts(statusView(inputs)), (std::vector<std::string>{"Frozen 2"}));
}

TEST(StatusTabModelTest, HeadlineFollowsTheMascot) {
    StatusInputs inputs = idle();
    inputs.lidClosed = true;
    // A session without end is running as well, so the closed lid has to win over it for both
    // mascot and headline.
    inputs.session.kind = SessionKind::forever;
    const StatusView view = statusView(inputs);
    EXPECT_EQ(view.mascot, MacStatus::mascotState(statusInput(inputs)));
    EXPECT_EQ(view.mascot, MascotState::lidClosed);
    EXPECT_EQ(view.headline, uiKey("Lid closed — still awake"));
}

TEST(StatusTabModelTest, CoresCardWaitsForASampleWithCores) {
    StatusInputs inputs = idle();
    EXPECT_EQ(statusView(inputs).cores, CoresView{});
    // A sample that has arrived but lists no cores must leave the card as empty as no sample at
    // all.
    inputs.coreLoad = CoreLoadSample{};
    EXPECT_EQ(statusView(inputs).cores, CoresView{});
    inputs.coreLoad = CoreLoadSample{{0.5, 0.25}, {0, 1}, {}};
    const CoresView cores = statusView(inputs).cores;
    // The mean of 0.5 and 0.25 is 0.375, which is rounded to 38%, not cut to 37%.
    EXPECT_EQ(cores.summary, uiKey("%1 cores · avg %2", {"2", "38%"}));
    ASSERT_EQ(cores.cells.size(), 2u);
    // The second cell is E1, not E2, because each letter has its own count.
    EXPECT_EQ(cores.cells[1].label, "E1");
}

} // namespace
} // namespace qvn
