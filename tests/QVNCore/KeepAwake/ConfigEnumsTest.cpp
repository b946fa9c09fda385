/*
 * Pins the texts that the configuration enums are stored as, their order, and the titles, details
 * and values derived from them. A shared template walks the cases of one enum, checks that each
 * text parses back to its case, and returns the texts for comparison with a literal list. Changing
 * a text or the case order therefore fails here.
 */
#include "QVNCore/KeepAwake/ConfigEnums.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvn {
namespace {

template <TextEnum Enum>
std::vector<std::string> storedTexts() {
    std::vector<std::string> texts;
    // The checks are EXPECT, not ASSERT, so one bad case does not stop the walk and the caller
    // still compares a complete list.
    for (const Enum value : allCases<Enum>()) {
        texts.emplace_back(toString(value));
        EXPECT_EQ(parseEnum<Enum>(toString(value)), value) << toString(value);
        EXPECT_FALSE(enumTitle(value).empty()) << toString(value);
    }
    return texts;
}

using Texts = std::vector<std::string>;

TEST(ConfigEnums, StoredTextsInCaseOrderReadBackToTheirCase) {
    EXPECT_EQ(storedTexts<FrostEffect>(), (Texts{"off", "frost", "edge", "glass"}));
    EXPECT_EQ(storedTexts<FrostVisibility>(), (Texts{"frontmost", "always"}));
    EXPECT_EQ(storedTexts<FrostAnimation>(), (Texts{"melt", "fade", "none"}));
    EXPECT_EQ(storedTexts<AppLanguage>(), (Texts{"system", "en", "zh-Hans"}));
    EXPECT_EQ(storedTexts<UIWritingStyle>(), (Texts{"friendly", "technical"}));
    EXPECT_EQ(storedTexts<AppIconVariant>(), (Texts{"dark", "light"}));
    EXPECT_EQ(storedTexts<BackpackIntensity>(), (Texts{"lenient", "moderate", "aggressive"}));
    EXPECT_EQ(storedTexts<BackpackBasis>(), (Texts{"temperature", "workload"}));
    EXPECT_EQ(storedTexts<BackpackFreezeOrder>(), (Texts{"usage", "importance", "myList"}));
}

TEST(ConfigEnums, ParsingIsExactAndCaseSensitive) {
    EXPECT_EQ(parseEnum<FrostEffect>("frost"), FrostEffect::frost);
    // Parsing neither folds case nor trims, and the empty text is no case either.
    for (const char* text : {"Frost", "FROST", " frost", "frost ", ""}) {
        EXPECT_EQ(parseEnum<FrostEffect>(text), std::nullopt) << text;
    }
    // The enumerator is called english but its stored text is "en"; names are not accepted in
    // place of texts.
    EXPECT_EQ(parseEnum<AppLanguage>("english"), std::nullopt);
    EXPECT_EQ(parseEnum<BackpackFreezeOrder>("mylist"), std::nullopt);
}

TEST(ConfigEnums, DetailsAndFurtherMembers) {
    // A case without a detail gives nullopt rather than an empty string.
    EXPECT_EQ(enumDetail(AppLanguage::english), std::nullopt);
    EXPECT_EQ(enumDetail(BackpackBasis::workload), std::nullopt);
    EXPECT_EQ(enumDetail(FrostAnimation::none), "The ice disappears immediately.");
    EXPECT_EQ(enumTitle(AppLanguage::chinese), "\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87");

    // Following the system means having no language code, so callers must handle nullopt.
    EXPECT_EQ(appleLanguageCode(AppLanguage::system), std::nullopt);
    EXPECT_EQ(appleLanguageCode(AppLanguage::chinese), "zh-Hans");
    EXPECT_EQ(resourceName(AppIconVariant::light), "icon-quorvane-mark-light");
    EXPECT_EQ(resourceName(AppIconVariant::dark), "icon-quorvane-mark-dark");

    // A stronger intensity has lower limits, from 90/90 through 82/75 to 74/60. Whole numbers of
    // this size are exact in a double, so comparing with EXPECT_EQ is sound.
    const struct { BackpackIntensity intensity; double temperature, workload; } presets[] = {
        {BackpackIntensity::lenient, 90, 90},
        {BackpackIntensity::moderate, 82, 75},
        {BackpackIntensity::aggressive, 74, 60},
    };
    for (const auto& p : presets) {
        EXPECT_EQ(temperatureC(p.intensity), p.temperature);
        EXPECT_EQ(workloadPercent(p.intensity), p.workload);
    }
}

} // namespace
} // namespace qvn
