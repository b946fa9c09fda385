/*
 * Converts the Focus rules to and from a JSON object. Decoding starts from a default FocusConfig
 * and replaces what the object provides, while wrong kinds of value leave as exceptions. The
 * session end is shifted on the way, as memory counts from 1970 and the file from 2001.
 */
#include "QVNCore/Services/FocusConfig.hpp"

#include "QVNCore/Support/JsonMembers.hpp"
#include "QVNCore/Support/TimeCodec.hpp"

#include <nlohmann/json.hpp>

namespace qvn {
namespace {

// Repeated ids collapse into one, and as the set is ordered, they are written back sorted.
std::set<std::string> optionalSet(const nlohmann::json& object, const std::string& key) {
    const auto members = optionalStringArray(object, key);
    if (!members) return {};
    return {members->begin(), members->end()};
}

FocusChallenge decodeChallenge(const nlohmann::json& object) {
    const auto text = optionalString(object, "challenge");
    // Repeats the default of FocusConfig, so the two must be changed together.
    if (!text) return FocusChallenge::math;
    const auto challenge = parseEnum<FocusChallenge>(*text);
    if (!challenge) throw JsonError("Unknown challenge \"" + *text + "\"");
    return *challenge;
}

} // namespace

nlohmann::json encodeFocusConfig(const FocusConfig& config) {
    nlohmann::json object{
        {"blockedBundleIds", config.blockedBundleIds},
        {"hiddenBundleIds", config.hiddenBundleIds},
        {"vaultedBundleIds", config.vaultedBundleIds},
        {"challenge", std::string(toString(config.challenge))},
        {"graceSeconds", config.graceSeconds},
        {"waitSeconds", config.waitSeconds},
        {"mathProblems", config.mathProblems},
    };
    if (config.sessionEnd) object["sessionEnd"] = secondsSince2001(*config.sessionEnd);
    return object;
}

FocusConfig decodeFocusConfig(const nlohmann::json& object) {
    if (!object.is_object()) throw JsonError("The Focus configuration is not an object");
    FocusConfig config;
    config.blockedBundleIds = optionalSet(object, "blockedBundleIds");
    config.hiddenBundleIds = optionalSet(object, "hiddenBundleIds");
    config.vaultedBundleIds = optionalSet(object, "vaultedBundleIds");
    config.challenge = decodeChallenge(object);
    // The fallback is the value the fresh config already holds, here 300. This code checks no
    // range; FocusShield treats a negative grace as 0 when granting it.
    config.graceSeconds = optionalInteger<std::int64_t>(object, "graceSeconds").value_or(config.graceSeconds);
    config.waitSeconds = optionalInteger<std::int64_t>(object, "waitSeconds").value_or(config.waitSeconds);
    config.mathProblems = optionalInteger<std::int64_t>(object, "mathProblems").value_or(config.mathProblems);
    if (const auto end = optionalNumber(object, "sessionEnd")) {
        // The two epochs lie 978307200 seconds apart, so a stored 0 becomes 978307200.
        config.sessionEnd = secondsSince1970FromSecondsSince2001(*end);
    }
    return config;
}

} // namespace qvn
