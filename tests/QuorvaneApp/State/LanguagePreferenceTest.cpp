// The language preference in a temporary home: the user-defaults file the
// next launch reads, and the three steps of choosing a language.

#include "QuorvaneApp/State/LanguagePreference.hpp"

#include "AppStateFixture.hpp"
#include "support/TextFile.hpp"
#include "QVNCore/Support/FileReading.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using Languages = std::optional<std::vector<std::string>>;

class LanguagePreference : public testing::AppStateFixture {
protected:
    // Gives nullopt for a missing key, which is how the tests tell "follow the system" from a
    // stored code.
    Languages stored() const { return appUserDefaults().stringList("AppleLanguages"); }

    void apply(AppLanguage language) {
        platform::UserDefaults defaults = appUserDefaults();
        applyLanguagePreference(language, defaults);
    }
};

TEST_F(LanguagePreference, TheStandInIsAJsonFileInTheHomesPreferences) {
    apply(AppLanguage::chinese);
    const fs::path file = home() / "Library/Preferences/com.velqor.quorvane-app.json";
    EXPECT_EQ(appUserDefaults().file(), file);
    // Comparing parsed JSON ignores layout, yet comparing the whole object still rules out any
    // extra key.
    EXPECT_EQ(nlohmann::json::parse(readWholeFile(file)), nlohmann::json::parse(R"({"AppleLanguages": ["zh-Hans"]})"));
}

TEST_F(LanguagePreference, EachChoiceLeavesOneCodeOrNoKey) {
    apply(AppLanguage::english);
    EXPECT_EQ(stored(), Languages({"en"}));
    apply(AppLanguage::system);
    EXPECT_EQ(stored(), std::nullopt);
    apply(AppLanguage::chinese);
    // The repeated choice shows that the list is replaced and not appended to: one code remains.
    apply(AppLanguage::chinese);
    EXPECT_EQ(stored(), Languages({"zh-Hans"}));
}

TEST_F(LanguagePreference, RemovingAnAbsentKeyLeavesTheFileAsItWas) {
    apply(AppLanguage::system);
    // On a fresh home, removing the key must not even create the file.
    EXPECT_FALSE(fs::exists(appUserDefaults().file()));

    const std::string other = "{\n  \"NSWindow Frame\": \"0 0 10 10\"\n}\n";
    testing::writeTextFile(appUserDefaults().file(), other);
    apply(AppLanguage::system);
    // Compares the raw text, so a rewrite that changed only the spacing would fail too.
    EXPECT_EQ(readWholeFile(appUserDefaults().file()), other);
    // Other keys survive a change.
    apply(AppLanguage::english);
    apply(AppLanguage::system);
    // The key has really been added and removed by now, so the layout may differ and only the
    // content is compared.
    EXPECT_EQ(nlohmann::json::parse(readWholeFile(appUserDefaults().file())),
              nlohmann::json::parse(other));
}

TEST_F(LanguagePreference, AnUnwritableStoreIsLoggedAndOtherwiseIgnored) {
    // A directory in the file's place makes writing fail even for a user whom permission bits
    // would not stop.
    fs::create_directories(appUserDefaults().file());
    apply(AppLanguage::english);
    EXPECT_EQ(stored(), std::nullopt);
}

TEST_F(LanguagePreference, ChoosingSavesTheConfigurationThenPublishesItThenWritesThePreference) {
    SessionControl& control = makeSession();
    std::vector<std::string> seen;
    // Records what the configuration file and the preference hold at the moment of each
    // notification, which turns the order of the steps into text.
    const Subscription subscription = control.config().subscribe([&](const AppConfig& config) {
        seen.push_back(std::string(toString(config.language)) + " saved:" + savedConfig().value("language", "") +
                       " preference:" + ::testing::PrintToString(stored()));
    });
    chooseLanguage(control, AppLanguage::chinese);
    // Without a notification the loop below would pass without checking anything.
    ASSERT_FALSE(seen.empty());
    // The file already says zh-Hans while the preference is still absent, so saving came before
    // publishing and the preference came after.
    for (const std::string& notified : seen) EXPECT_EQ(notified, "zh-Hans saved:zh-Hans preference:(nullopt)");
    EXPECT_EQ(stored(), Languages({"zh-Hans"}));

    chooseLanguage(control, AppLanguage::system);
    // The configuration stores the word "system", whereas the preference expresses the same choice
    // by having no key.
    EXPECT_EQ(savedConfig().value("language", ""), "system");
    EXPECT_EQ(stored(), std::nullopt);
}

} // namespace
} // namespace qvn
