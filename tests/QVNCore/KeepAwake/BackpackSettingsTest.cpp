/*
 * Checks the JSON form of BackpackSettings and the thresholds derived from it. Missing or null
 * members and unknown enumeration texts fall back to defaults, while a value of the wrong kind
 * makes the whole read fail. Thresholds come from the intensity preset unless the user has set
 * one.
 */
#include "QVNCore/KeepAwake/BackpackSettings.hpp"

#include "QVNCore/Support/Json.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace qvn {
namespace {

BackpackSettings read(const char* text) {
    return parseJson(text).get<BackpackSettings>();
}

TEST(BackpackSettings, EmptyOrNullMembersGiveTheDefaults) {
    EXPECT_EQ(read("{}"), BackpackSettings());
    EXPECT_EQ(read(R"({"enabled":null,"intensity":null,"whitelist":null,"temperatureThreshold":null})"),
              BackpackSettings());
    const BackpackSettings defaults;
    EXPECT_FALSE(defaults.enabled);
    EXPECT_EQ(defaults.intensity, BackpackIntensity::moderate);
    EXPECT_EQ(defaults.manualThawCooldownSeconds, 300);
    EXPECT_TRUE(defaults.onlyWhenLidClosed);
}

TEST(BackpackSettings, UnknownEnumerationTextsFallBackToTheDefaultCase) {
    const BackpackSettings settings = read(R"({"intensity":"extreme","basis":"Workload","freezeOrder":"myList"})");
    // Matching is case-sensitive, so "Workload" below counts as unknown and gives the default
    // basis, temperature.
    EXPECT_EQ(settings.intensity, BackpackIntensity::moderate);
    EXPECT_EQ(settings.basis, BackpackBasis::temperature);
    EXPECT_EQ(settings.freezeOrder, BackpackFreezeOrder::myList);
}

TEST(BackpackSettings, OwnThresholdsOverrideThePreset) {
    BackpackSettings settings;
    settings.intensity = BackpackIntensity::aggressive;
    EXPECT_EQ(settings.effectiveTemperature(), 74);
    EXPECT_EQ(settings.effectiveWorkload(), 60);
    settings.intensity = BackpackIntensity::lenient;
    EXPECT_EQ(settings.effectiveTemperature(), 90);
    // Each own threshold replaces its preset independently of the intensity, which is still
    // lenient here.
    settings.temperatureThreshold = 80;
    settings.workloadThreshold = 55.5;
    EXPECT_EQ(settings.effectiveTemperature(), 80);
    EXPECT_EQ(settings.effectiveWorkload(), 55.5);
}

TEST(BackpackSettings, WritesThresholdsOnlyWhenSetAndReadsBackEqual) {
    BackpackSettings settings;
    nlohmann::json written = settings;
    EXPECT_FALSE(written.contains("temperatureThreshold"));
    EXPECT_FALSE(written.contains("workloadThreshold"));
    // The type has 16 members; the two unset thresholds are left out instead of being written as
    // null, leaving 14.
    EXPECT_EQ(written.size(), 14u);
    EXPECT_EQ(written.get<BackpackSettings>(), settings);

    // The values are given by position, so inserting or reordering members in the type shifts
    // them. The -5, the repeated "com.a" and the unsorted "z", "y" must come back unchanged.
    settings = {true, BackpackIntensity::lenient, BackpackBasis::workload, 81.5, 40, false, true, false, false,
                false, -5, true, BackpackFreezeOrder::importance, {"com.a", "com.a"}, {"com.b"}, {"z", "y"}};
    written = settings;
    EXPECT_EQ(written["temperatureThreshold"], 81.5);
    EXPECT_EQ(written["basis"], "workload");
    // Going through text also catches values that would survive in memory but be lost when
    // printed.
    EXPECT_EQ(parseJson(toCompactJson(written)).get<BackpackSettings>(), settings);
}

TEST(BackpackSettings, AWrongKindFails) {
    // Kinds are not converted: 1 is no boolean, true is no number, and one bad element fails a
    // whole list.
    for (const char* text : {"[]", "\"x\"", R"({"enabled":1})", R"({"intensity":2})",
                             R"({"manualThawCooldownSeconds":1.5})", R"({"manualThawCooldownSeconds":true})",
                             R"({"temperatureThreshold":"80"})", R"({"whitelist":["a",2]})",
                             R"({"customOrder":"a"})"}) {
        EXPECT_THROW(read(text), JsonError) << text;
    }
}

} // namespace
} // namespace qvn
