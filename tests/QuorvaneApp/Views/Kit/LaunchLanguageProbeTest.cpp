// The launch language from the real settings: the stored preference in the
// test's home and the locale variables, each read by a probe process that
// chooses as the app does.

#include "QuorvaneApp/State/LanguagePreference.hpp"
#include "QVNCore/Process/BoundedProcess.hpp"
#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace qvn {
namespace {

// The variables that can influence the probe's choice of language. Each is cleared before a test,
// so a result depends on the values that test sets and not on the machine.
constexpr const char* kLocaleVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

class LaunchLanguageProbe : public testing::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        for (const char* name : kLocaleVariables) {
            const char* value = std::getenv(name);
            // Copied into a string because the pointer from getenv may not survive a change to the
            // environment. An empty optional records a variable that was not set, which differs
            // from one set to nothing.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
    }

    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            // A variable that was absent is removed again rather than restored as empty. This runs
            // before the base fixture's teardown, the reverse of the order in SetUp.
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        PlatformFixture::TearDown();
    }

    // The probe's answer with `variables` set and every other locale
    // variable unset.
    static std::string launchedWith(const std::vector<std::pair<const char*, const char*>>& variables) {
        // The probe is a separate process that reads these from the environment it is started
        // with, so they are set just before the run and removed right after.
        for (const auto& [name, value] : variables) ::setenv(name, value, 1);
        const BoundedProcessResult result = BoundedProcess::run(QVN_LANGUAGE_PROBE, {}, 30);
        for (const auto& [name, value] : variables) ::unsetenv(name);
        // Keeps the first line of the output. Without a line break find returns npos, and substr
        // then gives the whole text.
        return result.stdoutText.substr(0, result.stdoutText.find('\n'));
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(LaunchLanguageProbe, LocaleVariablesChooseAmongTheSupportedLanguages) {
    // LANGUAGE is an ordered list and outranks LANG. The entry zh_TW is passed over and zh_CN, the
    // next one, is taken.
    EXPECT_EQ(launchedWith({{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "zh_TW:zh_CN"}}), "zh-Hans");
    EXPECT_EQ(launchedWith({{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "de:zh_CN"}}), "zh-Hans");
    EXPECT_EQ(launchedWith({{"LANG", "zh_CN.UTF-8"}}), "zh-Hans");
    // Chinese for Hong Kong does not count as Simplified Chinese, so the choice falls back to
    // English, as it does for C and for no variables at all.
    EXPECT_EQ(launchedWith({{"LANG", "zh_HK.UTF-8"}}), "en");
    EXPECT_EQ(launchedWith({{"LANG", "C"}}), "en");
    EXPECT_EQ(launchedWith({}), "en");
}

TEST_F(LaunchLanguageProbe, TheStoredPreferenceComesFirstUntilItIsRemoved) {
    platform::UserDefaults defaults = appUserDefaults();
    applyLanguagePreference(AppLanguage::chinese, defaults);
    // Each stored language is tried against a locale that points to the other one, so the answer
    // shows which of the two won.
    EXPECT_EQ(launchedWith({{"LANG", "en_US.UTF-8"}}), "zh-Hans");
    applyLanguagePreference(AppLanguage::english, defaults);
    EXPECT_EQ(launchedWith({{"LANG", "zh_CN.UTF-8"}}), "en");
    applyLanguagePreference(AppLanguage::system, defaults);
    // The locale is the same as in the step before. The answer changes because choosing system
    // leaves no stored language to come first.
    EXPECT_EQ(launchedWith({{"LANG", "zh_CN.UTF-8"}}), "zh-Hans");
}

} // namespace
} // namespace qvn
