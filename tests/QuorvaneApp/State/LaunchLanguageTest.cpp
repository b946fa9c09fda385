// The chooser over the lists Qt makes of each setting; the settings
// themselves are read in a child process (LaunchLanguageProbeTest).

#include "QuorvaneApp/State/LaunchLanguage.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvn {
namespace {

TEST(LaunchLanguage, FirstSupportedEntryOfThePreferenceThenOfTheSystem) {
    struct Case {
        std::vector<std::string> stored;
        std::vector<std::string> system;
        AppLanguage expected;
    };
    const AppLanguage en = AppLanguage::english;
    const AppLanguage zh = AppLanguage::chinese;
    const std::vector<Case> cases{
        {{"zh-Hans"}, {"en-US", "en"}, zh},
        {{"en"}, {"zh-CN", "zh"}, en},
        {{}, {"en-US", "en"}, en},
        // LANGUAGE=zh_TW:zh_CN and LANGUAGE=de:zh_CN.
        {{}, {"zh-TW", "zh-CN"}, zh},
        {{}, {"de", "zh-CN"}, zh},
        // LANG=zh_HK.UTF-8, C, nothing set.
        {{}, {"zh-HK"}, en},
        {{}, {"C"}, en},
        {{}, {}, en},
        // A stored language the app does not speak defers to the system.
        {{"fr"}, {"zh-CN"}, zh},
        {{"zh-Hant"}, {"en-GB"}, en},
        {{"zh_TW.UTF-8"}, {"zh_SG"}, zh},
        {{}, {"zh-Hans-HK"}, zh},
        {{}, {"zh-Hant-CN", "zh-MO"}, en},
        {{}, {"zh_CN.UTF-8@pinyin"}, zh},
        {{}, {"ZH"}, zh},
        {{}, {"zh-US", "en-AU"}, en},
        {{}, {"enx", "zh"}, zh},
    };
    for (const Case& c : cases) {
        const std::string label = ::testing::PrintToString(c.stored) + " " + ::testing::PrintToString(c.system);
        EXPECT_EQ(launchLanguage(c.stored, c.system), c.expected) << label;
    }
}

} // namespace
} // namespace qvn
