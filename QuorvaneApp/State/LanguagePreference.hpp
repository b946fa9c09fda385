#pragma once
// The interface language the user chose: kept in config.json for the views
// and as "AppleLanguages" in the app's user defaults, which the next launch
// reads (the running app keeps its language).

#include "QVNCore/KeepAwake/ConfigEnums.hpp"
#include "platform/UserDefaults.hpp"

#include <string_view>

namespace qvn {

class SessionControl;

inline constexpr std::string_view kAppleLanguagesKey = "AppleLanguages";

// The app's own user defaults, named after its bundle identifier.
platform::UserDefaults appUserDefaults();

// Sets "AppleLanguages" to the language's code alone, or removes it to
// follow the system. The only writer of that key. A write that fails is
// logged and otherwise ignored: the choice is in config.json already.
void applyLanguagePreference(AppLanguage language, platform::UserDefaults& defaults);

// What every language control does: saves the choice, publishes the new
// configuration, then writes the preference for the next launch.
void chooseLanguage(SessionControl& session, AppLanguage language);

} // namespace qvn
