// The Workload settings panel's model and its handlers, without a display:
// what it shows for a configuration and a thermal level, and what each
// control calls on a recording form of the parts it drives.

#include "QuorvaneApp/State/Workload/WorkloadSettingsAction.hpp"
#include "QuorvaneApp/State/Workload/WorkloadSettingsModel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvn {
namespace {

// Serious is the first level that counts as hot. The level's name goes in as the argument of the
// key "Thermal %1", so the sentence can be translated around it. The model has to carry the same
// badge as the one computed directly.
TEST(WorkloadSettingsModel, ThermalBadgeCapitalisesTheLevelAndTurnsOrangeWhenHot) {
    const struct {
        ThermalLevel level;
        const char* shown;
        Srgb colour;
    } cases[] = {
        {ThermalLevel::nominal, "Nominal", palette::teal},
        {ThermalLevel::fair, "Fair", palette::teal},
        {ThermalLevel::serious, "Serious", palette::orange},
        {ThermalLevel::critical, "Critical", palette::orange},
    };
    for (const auto& c : cases) {
        const ThermalBadge badge = thermalBadge(c.level);
        EXPECT_EQ(badge.text, uiKey("Thermal %1", {c.shown})) << c.shown;
        EXPECT_EQ(badge.colour, c.colour) << c.shown;
        EXPECT_EQ(workloadSettingsModel(AppConfig{}, c.level).thermal, badge);
    }
}

TEST(WorkloadSettingsModel, TheFrostExtrasShowOnlyWhileTheEffectIsOn) {
    for (const FrostEffect effect : allCases<FrostEffect>()) {
        AppConfig config;
        // Every effect is tried, so a newly added one is expected to show the extras unless it is
        // off.
        config.frostEffect = effect;
        EXPECT_EQ(workloadSettingsModel(config, ThermalLevel::nominal).frostExtrasShown, effect != FrostEffect::off)
            << toString(effect);
    }
}

// Each caption is the current value's own text, looked up as a key.
TEST(WorkloadSettingsModel, EachCurrentValueHasItsCaption) {
    // Each case starts from a default configuration and changes one setting, so a caption cannot
    // come out right because of an earlier case.
    const auto caption = [](auto set) {
        AppConfig config;
        set(config);
        return workloadSettingsModel(config, ThermalLevel::nominal);
    };
    const struct {
        WorkloadSettingsModel model;
        // A pointer to member says which caption the case is about, which lets one table and one
        // loop cover the effect, visibility and animation captions.
        UIText WorkloadSettingsModel::*field;
        const char* text;
    } cases[] = {
        {caption([](AppConfig& c) { c.frostEffect = FrostEffect::off; }), &WorkloadSettingsModel::effectCaption,
         "No overlay; freezing still stops the app."},
        {caption([](AppConfig& c) { c.frostEffect = FrostEffect::frost; }), &WorkloadSettingsModel::effectCaption,
         "Full ice with crystals, cracks and a melting unfreeze."},
        {caption([](AppConfig& c) { c.frostEffect = FrostEffect::edge; }), &WorkloadSettingsModel::effectCaption,
         "Icy edges with a clear centre."},
        {caption([](AppConfig& c) { c.frostEffect = FrostEffect::glass; }), &WorkloadSettingsModel::effectCaption,
         "Clean tinted glass with a soft sheen."},
        {caption([](AppConfig& c) { c.frostVisibility = FrostVisibility::frontmost; }),
         &WorkloadSettingsModel::visibilityCaption, "Ice appears only while the frozen app is the active window."},
        {caption([](AppConfig& c) { c.frostVisibility = FrostVisibility::always; }),
         &WorkloadSettingsModel::visibilityCaption,
         "Ice stays on every visible window, even when another app is in front."},
        {caption([](AppConfig& c) { c.frostAnimation = FrostAnimation::melt; }),
         &WorkloadSettingsModel::animationCaption,
         "Ice melts outward from the Unfreeze button; shards fall and droplets run."},
        {caption([](AppConfig& c) { c.frostAnimation = FrostAnimation::fade; }),
         &WorkloadSettingsModel::animationCaption, "The ice fades out in place."},
        {caption([](AppConfig& c) { c.frostAnimation = FrostAnimation::none; }),
         &WorkloadSettingsModel::animationCaption, "The ice disappears immediately."},
    };
    // The expected text is wrapped by uiKey(), so a caption with the right words but marked
    // verbatim fails as well.
    for (const auto& c : cases) EXPECT_EQ(c.model.*c.field, uiKey(c.text));
}

// Records every call in order, as "name value".
class RecordingParts final : public WorkloadSettingsParts {
public:
    void setThermalGuard(bool on) override { record("setThermalGuard", on); }
    // This call has no argument, so its name stands alone in the record.
    void stepThermalGuard() override { calls.emplace_back("stepThermalGuard"); }
    void setFrostEffect(FrostEffect effect) override { calls.push_back("setFrostEffect " + std::string(toString(effect))); }
    void setFrostVisibility(FrostVisibility visibility) override {
        calls.push_back("setFrostVisibility " + std::string(toString(visibility)));
    }
    void setFrostAnimation(FrostAnimation animation) override {
        calls.push_back("setFrostAnimation " + std::string(toString(animation)));
    }
    void setAgentNativeRules(bool on) override { record("setAgentNativeRules", on); }

    // One list for all the calls keeps their order across different methods. Separate counters
    // could not show that the guard is set before it is stepped.
    std::vector<std::string> calls;

private:
    void record(const std::string& name, bool on) { calls.push_back(name + (on ? " true" : " false")); }
};

// Switching the guard either way stores the setting first and then steps the guard at once, so the
// change does not wait for a later step. Turning agent rules on takes effect directly. Turning
// them off calls nothing and only raises the question; the destructive answer makes the call, and
// cancelling lowers the question without one.
TEST(WorkloadSettingsActions, EachHandlerCallsItsPartsAndOnlyTheQuestionWaits) {
    using namespace WorkloadSettings;
    const struct {
        const char* name;
        Action action;
        // Only the two answers start with the question open, since that is the state in which they
        // can be given.
        bool askingBefore;
        std::vector<std::string> calls;
        bool askingAfter;
    } cases[] = {
        {"guard on", Act::SetThermalGuard{true}, false, {"setThermalGuard true", "stepThermalGuard"}, false},
        {"guard off", Act::SetThermalGuard{false}, false, {"setThermalGuard false", "stepThermalGuard"}, false},
        {"effect", Act::ChooseEffect{FrostEffect::edge}, false, {"setFrostEffect edge"}, false},
        {"visibility", Act::ChooseVisibility{FrostVisibility::frontmost}, false, {"setFrostVisibility frontmost"},
         false},
        {"animation", Act::ChooseAnimation{FrostAnimation::none}, false, {"setFrostAnimation none"}, false},
        {"agent rules on", Act::SetAgentNativeRules{true}, false, {"setAgentNativeRules true"}, false},
        {"agent rules off asks", Act::SetAgentNativeRules{false}, false, {}, true},
        {"destructive answer", Act::TurnAgentRulesOff{}, true, {"setAgentNativeRules false"}, false},
        {"cancel", Act::KeepAgentRules{}, true, {}, false},
    };
    for (const auto& c : cases) {
        // Parts and view are new for each case, so the recorded calls are exactly those of one
        // action.
        RecordingParts parts;
        // The value goes to the view state's first member, which has to stay confirmAgentOff for
        // this to set the question.
        ViewState view{c.askingBefore};
        perform(c.action, parts, view);
        EXPECT_EQ(parts.calls, c.calls) << c.name;
        EXPECT_EQ(view.confirmAgentOff, c.askingAfter) << c.name;
    }
}

} // namespace
} // namespace qvn
