#pragma once
// The user's per-app scheduling rules as "core-rules.json" holds them.

#include "QVNCore/Support/StateLocation.hpp"
#include "QVNCore/Workload/RuleMode.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace qvn {

struct AppRule {
    RuleMode mode = RuleMode::full;
    std::string name;
    std::int64_t addedAt = 0; // milliseconds since 1970; kept when the rule changes
    bool operator==(const AppRule&) const = default;
};

struct RulesDocument {
    int version = 1;
    std::map<std::string, AppRule> rules; // by bundle identifier

    // Far beyond any real document: a bundle identifier is a short
    // reverse-DNS name, an app's name a file name of at most 255 bytes, and
    // a Mac holds a few hundred apps. Every rules list carries them all, so
    // a client must not make the app keep more. The text bound counts bytes
    // as the file writes them (jsonStringBytes), so a full document stays
    // far inside what a start reads back.
    static constexpr std::size_t maxRules = 1000;
    static constexpr std::size_t maxTextBytes = 1024;

    // Never fails: a file that cannot be read or is not a rules object gives
    // no rules, and a member that is not a usable rule is dropped.
    static RulesDocument load(const StateLocation& location);
    // The same, except that a file that is there but cannot be read or is
    // not a rules object throws JsonError saying why, so the caller can keep
    // it aside before a save replaces it.
    static RulesDocument read(const StateLocation& location);

    // Pretty-printed with sorted keys, replacing the file atomically; the
    // file always says version 1. Throws the file or encoding error.
    void save(const StateLocation& location) const;

    bool operator==(const RulesDocument&) const = default;
};

} // namespace qvn
