/*
 * Decides whether an app is hidden, blocked or allowed, and keeps the rules and the session flag
 * in a state file. Starting or stopping a session changes memory only, so save must follow for it
 * to last. The decision does not look at the session; a caller that wants the rules only during
 * one has to ask isActive as well. Grace periods are not saved.
 */
#include "QVNCore/Services/FocusShield.hpp"

#include "QVNCore/Support/StateFile.hpp"
#include "QVNCore/Support/Json.hpp"
#include "QVNCore/Support/TimeCodec.hpp"
#include "QVNCore/Support/SetAside.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <system_error>
#include <utility>

namespace qvn {
namespace {

constexpr double kSecondsPerMinute = 60;

const nlohmann::json& requiredMember(const nlohmann::json& object, const char* key) {
    const auto member = object.find(key);
    if (member == object.end()) throw JsonError(std::string("The Focus Shield file lacks \"") + key + "\"");
    return *member;
}

} // namespace

// An empty clock falls back to the system time. startSession reads the clock, while the queries
// take their time as an argument.
FocusShield::FocusShield(StateLocation configURL, Clock now)
    : configURL_(std::move(configURL)), now_(now ? std::move(now) : Clock(currentSecondsSince1970)) {}

void FocusShield::load() {
    const std::optional<std::string> bytes = readStoreFile(configURL_, "Focus Shield settings");
    if (!bytes) return;
    const nlohmann::json state = parseJson(*bytes);
    if (!state.is_object()) throw JsonError("The Focus Shield file is not an object");
    FocusConfig loaded = decodeFocusConfig(requiredMember(state, "config"));
    const nlohmann::json& running = requiredMember(state, "sessionRunning");
    if (!running.is_boolean()) throw JsonError("\"sessionRunning\" is not true or false");
    // Assigned only after each check has passed, so a throw leaves the former rules and session in
    // place.
    config = std::move(loaded);
    isSessionRunning_ = running.get<bool>();
    // Grace granted before the load ends here, even for apps the new rules still block.
    graceExpiry_.clear();
}

void FocusShield::save() const {
    const nlohmann::json state{{"config", encodeFocusConfig(config)}, {"sessionRunning", isSessionRunning_}};
    saveStateFile(configURL_, toPrettyJson(state));
}

void FocusShield::startSession(std::optional<std::int64_t> minutes) {
    isSessionRunning_ = true;
    config.sessionEnd.reset();
    // Negative minutes count as 0, which puts the end at the current time, and isActive then says
    // no from that moment on. 25 minutes add 25 * 60 = 1500 seconds.
    if (minutes) config.sessionEnd = now_() + static_cast<double>(std::max<std::int64_t>(0, *minutes)) * kSecondsPerMinute;
}

void FocusShield::stopSession() {
    isSessionRunning_ = false;
    config.sessionEnd.reset();
}

bool FocusShield::isActive(double at) const {
    if (!isSessionRunning_) return false;
    // Without an end the session lasts until it is stopped. Passing the end does not clear the
    // running flag, so this test is what ends a timed session.
    return !config.sessionEnd || at < *config.sessionEnd;
}

FocusDecision FocusShield::decision(const std::string& bundleId, double at) const {
    // Tested first, so hidden wins for an app in several sets and grace cannot lift it.
    if (config.hiddenBundleIds.contains(bundleId)) return FocusDecision::hidden;
    if (config.blockedBundleIds.contains(bundleId) || config.vaultedBundleIds.contains(bundleId)) {
        return isInGrace(bundleId, at) ? FocusDecision::allowed : FocusDecision::blocked;
    }
    return FocusDecision::allowed;
}

bool FocusShield::isInGrace(const std::string& bundleId, double at) const {
    const auto expiry = graceExpiry_.find(bundleId);
    return expiry != graceExpiry_.end() && at < expiry->second;
}

void FocusShield::grantGrace(const std::string& bundleId, double at) {
    // A new grant replaces the old expiry instead of adding to it. With 300 seconds granted at
    // 1000, grace holds up to but not including 1300.
    graceExpiry_[bundleId] = at + static_cast<double>(std::max<std::int64_t>(0, config.graceSeconds));
}

} // namespace qvn
