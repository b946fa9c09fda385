#pragma once
// The Focus Shield rules: which apps are hidden, blocked behind a challenge
// or in the vault, the unlock challenge with its parameters, and the end of
// the running Focus session.

#include "QVNCore/Support/EnumTexts.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace qvn {

enum class FocusChallenge { math, wait, type };

template <>
struct EnumTexts<FocusChallenge> {
    static constexpr std::array<EnumText<FocusChallenge>, 3> cases{{
        {FocusChallenge::math, "math"},
        {FocusChallenge::wait, "wait"},
        {FocusChallenge::type, "type"},
    }};
};

struct FocusConfig {
    std::set<std::string> blockedBundleIds;
    std::set<std::string> hiddenBundleIds;
    std::set<std::string> vaultedBundleIds;
    FocusChallenge challenge = FocusChallenge::math;
    std::int64_t graceSeconds = 300;
    std::int64_t waitSeconds = 60;
    std::int64_t mathProblems = 3;
    std::optional<double> sessionEnd; // seconds since 1970; the file counts from 2001
    bool operator==(const FocusConfig&) const = default;
};

// Every key is written but "sessionEnd", which only when there is one.
nlohmann::json encodeFocusConfig(const FocusConfig& config);

// A missing or null key takes its default; a value of the wrong kind (a
// fraction where a whole number belongs, a number inside a set) or an
// unknown challenge throws JsonError. Keys it does not know are ignored.
FocusConfig decodeFocusConfig(const nlohmann::json& object);

} // namespace qvn
