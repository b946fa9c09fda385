#pragma once
// What a coding agent declares about the task it runs: which session it
// means, the scheduling mode it asks for, whether the Mac should stay awake,
// the task's state and how long the declaration counts. Agents (or bridges
// for them) write these into "agent-intents.json"; the system only reads it,
// leniently, because the writers are not ours.

#include "QVNCore/Support/EnumTexts.hpp"
#include "QVNCore/Support/StateLocation.hpp"
#include "QVNCore/Workload/RuleMode.hpp"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvn {

enum class AgentTaskState { running, waitingUser, waitingResource, finished };

template <>
struct EnumTexts<AgentTaskState> {
    static constexpr std::array<EnumText<AgentTaskState>, 4> cases{{
        {AgentTaskState::running, "running", "Running"},
        {AgentTaskState::waitingUser, "waiting_user", "Waiting for you"},
        {AgentTaskState::waitingResource, "waiting_resource", "Waiting for local work"},
        {AgentTaskState::finished, "finished", "Finished"},
    }};
};

std::string_view displayName(AgentTaskState state);

// The spellings agents actually write: surrounding white space, any case,
// and the underscore left out ("waitingUser"). Nothing for another text.
std::optional<AgentTaskState> taskStateFromWire(std::string_view text);

struct AgentIntent {
    std::string id;
    std::optional<std::string> harness;
    std::optional<std::string> project;
    std::optional<std::int32_t> rootPid;
    RuleMode mode = RuleMode::full;
    std::optional<std::int64_t> maxConcurrent;
    std::int64_t ttlSeconds = 0;
    std::optional<std::string> reason;
    AgentTaskState state = AgentTaskState::running;
    bool wakeLease = false;
    std::int64_t createdAt = 0;  // seconds since 1970

    // createdAt + ttlSeconds; a sum beyond the 64-bit range never expires.
    std::int64_t expiresAt() const;
    bool isExpired(std::int64_t now) const;
    // Whole seconds left, never below 0.
    std::int64_t remainingSeconds(std::chrono::system_clock::time_point now) const;
    // The project folder's name, else the harness, else the pid, else "—".
    std::string targetSummary() const;

    bool operator==(const AgentIntent&) const = default;

    // The plain keyed form, without the intents file's rules. Decoding needs
    // "id", "mode", "ttlSeconds" and "createdAt"; throws JsonError.
    friend void to_json(nlohmann::json& json, const AgentIntent& intent);
    friend void from_json(const nlohmann::json& json, AgentIntent& intent);
};

// The order in which intents are listed: createdAt ascending, then id
// (compared as Unicode scalars after canonical composition).
bool listedBefore(const AgentIntent& a, const AgentIntent& b);

// The reader of "agent-intents.json": never fails. A missing or malformed
// file gives an empty list, a malformed element is skipped, an expired one
// dropped; a later element replaces an earlier one with the same id. The
// result is ordered by createdAt, then id.
namespace AgentIntentDocument {

inline constexpr std::int64_t minTTL = 60;
inline constexpr std::int64_t maxTTL = 604800;
// The largest concurrency budget an intent may declare; not a limit on the
// number of intents.
inline constexpr std::int64_t maxIntents = 64;

std::vector<AgentIntent> load(const StateLocation& file, std::chrono::system_clock::time_point now);
std::vector<AgentIntent> decode(std::string_view data, std::int64_t now);
std::vector<AgentIntent> parseIntents(std::string_view data, std::int64_t now);

} // namespace AgentIntentDocument

} // namespace qvn
