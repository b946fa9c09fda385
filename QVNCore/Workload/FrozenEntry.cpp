/*
 * Saves the frozen apps as JSON, loads them back, and decides whether a pid still belongs to the
 * process that was frozen. noteStart fills in the start times that saveFrozen writes; after
 * loadFrozen, recorded compares them with a fresh reading of the process, and forget drops pids
 * that ended. Two clocks are kept side by side: the start since boot, which counts within one
 * boot, and the wall-clock start as the fallback. Loading tolerates damage piece by piece, so one
 * bad entry does not cost the others.
 */
#include "QVNCore/Workload/FrozenEntry.hpp"

#include "QVNCore/Support/StateFile.hpp"
#include "QVNCore/Support/CheckedInteger.hpp"
#include "QVNCore/Support/Json.hpp"
#include "QVNCore/Support/SetAside.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qvn {

namespace {

// A start time may be read up to a second early (the boot time the system
// counts it from is kept in whole seconds), so a start this close before a
// freeze does not show that the process ran before it.
constexpr std::int64_t kStartTimeSlackMs = 2000;

// One element that is not a 32-bit integer rejects the whole list, and loadFrozen then skips the
// app rather than keep part of its processes.
std::optional<std::vector<pid_t>> pidsOf(const nlohmann::json& entry) {
    const auto member = entry.find("pids");
    if (member == entry.end() || !member->is_array()) return std::nullopt;
    std::vector<pid_t> pids;
    for (const nlohmann::json& element : *member) {
        const auto pid = checkedInteger<std::int32_t>(element);
        if (!pid) return std::nullopt;
        pids.push_back(*pid);
    }
    return pids;
}

std::int64_t integerOrZero(const nlohmann::json& entry, const char* key) {
    const auto member = entry.find(key);
    if (member == entry.end()) return 0;
    return checkedInteger<std::int64_t>(*member).value_or(0);
}

// The whole text must be a number in range: "100" gives 100, while "", "100x" and an overflowing
// number give nothing.
std::optional<pid_t> pidOf(std::string_view text) {
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return pid;
}

// Only those of listed pids: a start time is kept with its process.
template <class Integer>
std::map<pid_t, Integer> startTimesOf(const nlohmann::json& entry, const char* key, const std::vector<pid_t>& pids) {
    std::map<pid_t, Integer> started;
    const auto member = entry.find(key);
    if (member == entry.end() || !member->is_object()) return started;
    for (const auto& [text, value] : member->items()) {
        const std::optional<pid_t> pid = pidOf(text);
        const std::optional<Integer> time = checkedInteger<Integer>(value);
        if (pid && time && std::ranges::find(pids, *pid) != pids.end()) started[*pid] = *time;
    }
    return started;
}

std::string bootOf(const nlohmann::json& entry) {
    const auto member = entry.find("boot");
    return member != entry.end() && member->is_string() ? member->get<std::string>() : std::string();
}

template <class Integer>
nlohmann::json startTimesJson(const std::map<pid_t, Integer>& started) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [pid, time] : started) object[std::to_string(pid)] = time;
    return object;
}

// Both failures give a JSON null, which loadFrozen tells from an object and answers with an empty
// map.
nlohmann::json readObject(const StateLocation& location) {
    const std::optional<std::string> bytes = readStoreFile(location, "list of frozen apps");
    if (!bytes) return nullptr;
    try {
        return parseJson(*bytes);
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace

// noteStart and recorded both convert through here, so the equality test in recorded compares
// values cut to the same precision.
std::int64_t FrozenEntry::microsecondsOf(Instant instant) {
    return std::chrono::duration_cast<std::chrono::microseconds>(instant.time_since_epoch()).count();
}

bool FrozenEntry::recorded(pid_t pid, const ProcessRecord& now, const std::string& currentBoot) const {
    if (std::ranges::find(pids, pid) == pids.end()) return false;
    const auto sinceBoot = startedSinceBoot.find(pid);
    if (!boot.empty() && sinceBoot != startedSinceBoot.end() && !currentBoot.empty() && now.startedSinceBoot) {
        // A mismatch here is final and does not fall back to the wall-clock start.
        return boot == currentBoot && *now.startedSinceBoot == sinceBoot->second;
    }
    if (!now.startedAt) return false;
    const std::int64_t micros = microsecondsOf(*now.startedAt);
    if (const auto start = started.find(pid); start != started.end()) return micros == start->second;
    // An `at` of 0 means the freeze time is unknown. With `at` 1765000000000 the process must have
    // started by 1764999998000 ms; one read as 1764999999000 lies within the slack and is not
    // accepted.
    return at > 0 && micros / 1000 <= at - kStartTimeSlackMs;
}

// `boot` is shared by the whole startedSinceBoot map, so the processes noted in one entry must be
// read in the same boot. A start the reading lacks leaves an earlier recorded value as it was.
void FrozenEntry::noteStart(const ProcessRecord& process, const std::string& currentBoot) {
    if (process.startedAt) started[process.pid] = microsecondsOf(*process.startedAt);
    if (process.startedSinceBoot && !currentBoot.empty()) {
        boot = currentBoot;
        startedSinceBoot[process.pid] = *process.startedSinceBoot;
    }
}

void FrozenEntry::forget(const std::set<pid_t>& ended) {
    std::erase_if(pids, [&](pid_t pid) { return ended.contains(pid); });
    for (const pid_t pid : ended) {
        started.erase(pid);
        startedSinceBoot.erase(pid);
    }
}

FrozenApps loadFrozen(const StateLocation& location) {
    const nlohmann::json document = readObject(location);
    FrozenApps apps;
    if (!document.is_object()) return apps;
    for (const auto& [name, entry] : document.items()) {
        if (!entry.is_object()) continue;
        std::optional<std::vector<pid_t>> pids = pidsOf(entry);
        if (!pids) continue;
        FrozenEntry& app = apps[name];
        app.at = integerOrZero(entry, "at");
        app.memMB = integerOrZero(entry, "memMB");
        app.started = startTimesOf<std::int64_t>(entry, "started", *pids);
        app.boot = bootOf(entry);
        if (!app.boot.empty()) app.startedSinceBoot = startTimesOf<std::uint64_t>(entry, "startedSinceBoot", *pids);
        // Moved last, because the start times above are filtered by this list.
        app.pids = std::move(*pids);
    }
    return apps;
}

void saveFrozen(const FrozenApps& apps, const StateLocation& location) {
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [name, entry] : apps) {
        nlohmann::json member = {{"at", entry.at}, {"memMB", entry.memMB}, {"pids", entry.pids}};
        if (!entry.started.empty()) member["started"] = startTimesJson(entry.started);
        // The boot text is written only beside starts counted from it, as neither can be compared
        // without the other.
        if (!entry.startedSinceBoot.empty()) {
            member["boot"] = entry.boot;
            member["startedSinceBoot"] = startTimesJson(entry.startedSinceBoot);
        }
        document[name] = std::move(member);
    }
    try {
        saveStateFile(location, toPrettyJson(document));
    } catch (const std::exception&) {
    }
}

} // namespace qvn
