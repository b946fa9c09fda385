#pragma once
// Why the Mac is, or is not, being kept awake: an append-only record of the
// decisions about sleep, wake leases and agent rules, kept as JSON Lines in
// "decisions.jsonl" in the configuration folder. The file is capped in
// entries and in bytes; the oldest entries give way first.

#include "QVNCore/Support/StateLocation.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qvn {

struct DecisionEntry {
    std::int64_t ts = 0;  // seconds since 1970
    std::string actor;
    std::string action;
    std::optional<std::string> intent;
    std::optional<std::string> state;
    std::optional<std::string> reason;
    std::optional<std::int64_t> holders;

    bool operator==(const DecisionEntry&) const = default;

    // Absent fields are left out. Reading needs "ts", "actor" and "action";
    // the others may be missing or null. Throws JsonError.
    friend void to_json(nlohmann::json& json, const DecisionEntry& entry);
    friend void from_json(const nlohmann::json& json, DecisionEntry& entry);
};

// Safe to use from any thread: appends and reads of one log exclude each
// other. Nothing guards against a second process writing the same file.
class DecisionLog {
public:
    static constexpr std::int64_t defaultMaxEntries = 1000;
    static constexpr std::int64_t defaultMaxBytes = 1048576;

    // "decisions.jsonl" beside the configuration file (follows QVN_CONFIG_DIR).
    static std::filesystem::path defaultURL();

    // Caps below 1 are raised to 1. Nothing is read or created on disk.
    explicit DecisionLog(StateLocation url = defaultURL(), std::int64_t maxEntries = defaultMaxEntries,
                         std::int64_t maxBytes = defaultMaxBytes);

    DecisionLog(const DecisionLog&) = delete;
    DecisionLog& operator=(const DecisionLog&) = delete;

    const StateLocation& url() const { return url_; }
    std::int64_t maxEntries() const { return maxEntries_; }
    std::int64_t maxBytes() const { return maxBytes_; }

    // Never fails toward the caller: a decision that cannot be recorded is
    // lost rather than disturbing what was decided.
    void append(const DecisionEntry& entry);

    // The newest `limit` readable entries, oldest of them first.
    std::vector<DecisionEntry> recent(std::int64_t limit) const;

private:
    void trim(const std::string& contents) const;

    StateLocation url_;
    std::int64_t maxEntries_;
    std::int64_t maxBytes_;
    mutable std::mutex lock_;
};

} // namespace qvn
