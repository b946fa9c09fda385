/*
 * Carries a language choice into the session and then into the app's user defaults, where it is a
 * list of one code or no entry at all.
 */
#include "QuorvaneApp/State/LanguagePreference.hpp"

#include "QuorvaneApp/State/SessionControl.hpp"
#include "QVNCore/Support/Log.hpp"

#include <string>
#include <system_error>

namespace qvn {

platform::UserDefaults appUserDefaults() { return platform::UserDefaults::forDomain(QVN_BUNDLE_IDENTIFIER); }

void applyLanguagePreference(AppLanguage language, platform::UserDefaults& defaults) {
    const std::string key(kAppleLanguagesKey);
    try {
        if (const auto code = appleLanguageCode(language)) {
            defaults.setStringList(key, {std::string(*code)});
        } else {
            defaults.remove(key);
        }
    } catch (const std::system_error& error) {
        logLine(std::string("[QVN] language preference not saved: ") + error.what());
    }
}

void chooseLanguage(SessionControl& session, AppLanguage language) {
    // The session goes first, so a failed defaults write cannot keep the choice from it.
    session.setLanguage(language);
    platform::UserDefaults defaults = appUserDefaults();
    applyLanguagePreference(language, defaults);
}

} // namespace qvn
