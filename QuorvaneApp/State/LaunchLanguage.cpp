/*
 * Chooses the interface language by splitting each tag into lowercase language, script and region
 * and testing those parts. The stored list is searched to its end before the system list is looked
 * at, so a supported stored entry wins even behind unsupported ones.
 */
#include "QuorvaneApp/State/LaunchLanguage.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

namespace qvn {
namespace {

struct LanguageTag {
    std::string language;
    std::string script;
    std::string region;
};

std::string lowered(std::string_view text) {
    std::string result(text);
    // std::tolower is undefined for negative values, hence the unsigned char.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

LanguageTag parseTag(std::string_view text) {
    // "zh_TW.UTF-8" becomes "zh_TW". Uncut, "TW.UTF" would be too long for a region and the tag
    // would pass as plain "zh".
    text = text.substr(0, text.find_first_of(".@"));
    LanguageTag tag;
    bool first = true;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("-_");
        const std::string part = lowered(text.substr(0, end));
        if (first) {
            tag.language = part;
        } else if (part.size() == 4 && tag.script.empty()) {
            tag.script = part;
        } else if ((part.size() == 2 || part.size() == 3) && tag.region.empty()) {
            tag.region = part;
        }
        first = false;
        // Without the npos case, `end + 1` would wrap to 0 and the loop would never finish.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return tag;
}

std::optional<AppLanguage> supported(std::string_view text) {
    const LanguageTag tag = parseTag(text);
    if (tag.language == "en") return AppLanguage::english;
    // The script outranks the region: "zh-Hans-TW" is accepted here, and "zh-Hant-CN" is turned
    // down below.
    if (tag.script == "hans") return AppLanguage::chinese;
    if (tag.language != "zh" || !tag.script.empty()) return std::nullopt;
    if (tag.region.empty() || tag.region == "cn" || tag.region == "sg") return AppLanguage::chinese;
    return std::nullopt;
}

std::optional<AppLanguage> firstSupported(const std::vector<std::string>& tags) {
    for (const std::string& tag : tags) {
        if (const auto language = supported(tag)) return language;
    }
    return std::nullopt;
}

} // namespace

AppLanguage launchLanguage(const std::vector<std::string>& stored, const std::vector<std::string>& system) {
    if (const auto language = firstSupported(stored)) return *language;
    return firstSupported(system).value_or(AppLanguage::english);
}

} // namespace qvn
