#pragma once
// The language the app runs in, chosen once at launch: the first supported
// entry of the stored language preference ("AppleLanguages"), else of the
// system's interface languages, else English. Simplified Chinese is script
// Hans, or "zh" with region CN, SG or none; English is any "en" tag.
// Traditional Chinese (script Hant, regions TW, HK, MO) and every other
// language are passed over. Tags may use "-" or "_" and carry an encoding
// (".UTF-8") or a modifier ("@…").

#include "QVNCore/KeepAwake/ConfigEnums.hpp"

#include <string>
#include <vector>

namespace qvn {

// AppLanguage::english or AppLanguage::chinese.
AppLanguage launchLanguage(const std::vector<std::string>& stored, const std::vector<std::string>& system);

} // namespace qvn
