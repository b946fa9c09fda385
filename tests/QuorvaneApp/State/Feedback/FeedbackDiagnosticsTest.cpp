/*
 * Checks how the app's state and the machine's facts are merged into one map of eleven named
 * texts, and how release strings are read as version numbers. Scripted facts make the machine's
 * half predictable, so the whole map can be compared at once. The run on the real machine can only
 * check that each value is there, plus the form of the system version and the core count.
 */
#include "QuorvaneApp/State/Feedback/FeedbackDiagnostics.hpp"

#include "platform/OperatingSystemVersion.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <unistd.h>

namespace qvn {
namespace {

struct ScriptedFacts final : SystemFacts {
    // The one fact a test can change, used to set the system's switch against the value the app
    // state carries.
    bool lowPower = false;
    std::string systemVersionText() const override { return "macOS 14.5.0"; }
    std::string chipName() const override { return "Apple M3 Pro"; }
    std::string localeIdentifier() const override { return "zh_CN"; }
    std::string languageCode() const override { return "zh"; }
    int activeProcessorCount() const override { return 12; }
    bool lowPowerModeEnabled() const override { return lowPower; }
};

TEST(FeedbackDiagnostics, ElevenValuesFromTheStateAndTheMachine) {
    ScriptedFacts facts;
    facts.lowPower = true;
    // The last field, the low power mode, is left unset, so the "on" expected below can only come
    // from the scripted facts.
    const AppDiagnostics app{"2.2.0", SessionKind::timed, true, 3, ThermalLevel::serious, std::nullopt};
    EXPECT_EQ(feedbackDiagnostics(app, facts), (FeedbackDiagnostics{
                                                   {"appVersion", "2.2.0"},
                                                   {"macOS", "macOS 14.5.0"},
                                                   {"chip", "Apple M3 Pro"},
                                                   {"locale", "zh_CN"},
                                                   {"language", "zh"},
                                                   {"session", "timed"},
                                                   {"helper", "connected"},
                                                   {"frozenApps", "3"},
                                                   {"thermal", "serious"},
                                                   {"cores", "12"},
                                                   {"lowPowerMode", "on"},
                                               }));
    // The facts still say low power is on, so "off" must come from this copy of the app state.
    AppDiagnostics known = app;
    known.lowPowerMode = false;
    known.helperReady = false;
    const FeedbackDiagnostics told = feedbackDiagnostics(known, facts);
    EXPECT_EQ(told.at("lowPowerMode"), "off") << "the helper's report wins over the system's switch";
    EXPECT_EQ(told.at("helper"), "unavailable");
}

TEST(FeedbackDiagnostics, TheMachineAnswersEveryValue) {
    // Apart from the version, the state keeps its defaults, and those too must give non-empty
    // texts.
    AppDiagnostics app;
    app.appVersion = "2.2.0";
    const FeedbackDiagnostics read = feedbackDiagnostics(app, MachineFacts());
    EXPECT_EQ(read.size(), 11U);
    for (const auto& [key, value] : read) EXPECT_FALSE(value.empty()) << key;
    // regex_match covers the whole text, so exactly three numbers are needed with nothing after
    // them.
    EXPECT_TRUE(std::regex_match(read.at("macOS"), std::regex(R"(macOS \d+\.\d+\.\d+)"))) << read.at("macOS");
    EXPECT_EQ(read.at("cores"), std::to_string(::sysconf(_SC_NPROCESSORS_ONLN)));
}

TEST(FeedbackDiagnostics, ReleaseTextsGiveThreeNumbers) {
    struct Case {
        const char* release;
        platform::OperatingSystemVersion version;
    };
    // Reading stops where the dotted numbers end: "6.1.0-18-amd64" gives 6, 1, 0 and ignores the
    // 18. A missing part counts as 0, and text without a number gives three zeros instead of an
    // error.
    for (const auto& [release, version] : {Case{"6.1.0-18-amd64", {6, 1, 0}}, Case{"6.18.44-fc-v1607", {6, 18, 44}},
                                           Case{"5.15", {5, 15, 0}}, Case{"weird", {0, 0, 0}}}) {
        EXPECT_EQ(platform::versionOfRelease(release), version) << release;
    }
}

} // namespace
} // namespace qvn
