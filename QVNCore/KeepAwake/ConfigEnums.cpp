/*
 * Maps enumerated settings to the values the rest of the program works with: language codes, icon
 * names and trigger thresholds.
 */
#include "QVNCore/KeepAwake/ConfigEnums.hpp"

namespace qvn {

std::optional<std::string_view> appleLanguageCode(AppLanguage language) {
    switch (language) {
    case AppLanguage::system: return std::nullopt;
    case AppLanguage::english: return "en";
    case AppLanguage::chinese: return "zh-Hans";
    }
    return std::nullopt;
}

std::string_view resourceName(AppIconVariant variant) {
    return variant == AppIconVariant::light ? "icon-quorvane-mark-light" : "icon-quorvane-mark-dark";
}

// Lower values act earlier: at 80 degrees only aggressive has been reached. The final return
// repeats moderate for a value outside the enumerators.
double temperatureC(BackpackIntensity intensity) {
    switch (intensity) {
    case BackpackIntensity::lenient: return 90;
    case BackpackIntensity::moderate: return 82;
    case BackpackIntensity::aggressive: return 74;
    }
    return 82;
}

// Same scheme in percent: a load of 70 reaches aggressive alone.
double workloadPercent(BackpackIntensity intensity) {
    switch (intensity) {
    case BackpackIntensity::lenient: return 90;
    case BackpackIntensity::moderate: return 75;
    case BackpackIntensity::aggressive: return 60;
    }
    return 75;
}

} // namespace qvn
