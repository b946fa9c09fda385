/*
 * Reads and changes the desktop state: which app is in front, which are hidden, and the latest
 * requests. Each change runs inside a single update of the file, so its tests and its writes see
 * the same state. Counters that only these setters raise give each activation and each hiding a
 * number, which lets a watcher comparing two readings notice what happened and was undone in
 * between. The setters also keep a pid from being both in front and hidden.
 */
#include "platform/WorkspaceState.hpp"

#include "platform/PlatformRoot.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>

namespace qvn::platform {
namespace {

constexpr std::size_t kKeptRequests = 100;

// Range is checked before narrowing: 4294967297 would otherwise become pid 1 where pid_t has 32
// bits. An unsigned value too large for 64 signed bits turns negative and is refused as well.
std::optional<pid_t> pidIn(const nlohmann::json& value) {
    if (!value.is_number_integer()) return std::nullopt;
    const auto pid = value.get<std::int64_t>();
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return std::nullopt;
    return static_cast<pid_t>(pid);
}

bool isListed(const nlohmann::json& state, pid_t pid) {
    const auto list = state.find("hidden");
    return list != state.end() && list->is_array() &&
           std::ranges::any_of(*list, [pid](const nlohmann::json& entry) { return pidIn(entry) == pid; });
}

// Takes `pid` out of "hidden" and "hiddenTurns"; leaves a state that has
// neither as it is.
void show(nlohmann::json& state, pid_t pid) {
    if (const auto list = state.find("hidden"); list != state.end() && list->is_array()) {
        nlohmann::json kept = nlohmann::json::array();
        // Removes every copy of the pid, while entries that are no valid pid compare unequal to it
        // and stay.
        std::copy_if(list->begin(), list->end(), std::back_inserter(kept),
                     [pid](const nlohmann::json& entry) { return pidIn(entry) != pid; });
        *list = std::move(kept);
    }
    if (const auto turns = state.find("hiddenTurns"); turns != state.end() && turns->is_object()) {
        turns->erase(std::to_string(pid));
    }
}

std::optional<pid_t> pidUnder(const nlohmann::json& state, const char* key) {
    const auto found = state.find(key);
    return found == state.end() ? std::nullopt : pidIn(*found);
}

std::optional<pid_t> frontmostIn(const nlohmann::json& state) { return pidUnder(state, "frontmost"); }

std::map<pid_t, std::int64_t> hiddenTurnsIn(const nlohmann::json& state) {
    const auto list = state.find("hidden");
    std::map<pid_t, std::int64_t> pids;
    if (list == state.end() || !list->is_array()) return pids;
    const auto turns = state.find("hiddenTurns");
    for (const nlohmann::json& entry : *list) {
        const auto pid = pidIn(entry);
        if (!pid) continue;
        // A pid listed without a usable turn, as when the file was written by hand, is still
        // hidden, with turn 0.
        std::int64_t turn = 0;
        if (turns != state.end() && turns->is_object()) {
            const auto found = turns->find(std::to_string(*pid));
            if (found != turns->end() && found->is_number_integer()) turn = found->get<std::int64_t>();
        }
        // A pid listed twice is kept once.
        pids.emplace(*pid, turn);
    }
    return pids;
}

std::int64_t integerIn(const nlohmann::json& state, const char* key) {
    const auto found = state.find(key);
    return found != state.end() && found->is_number_integer() ? found->get<std::int64_t>() : 0;
}

// The array or object under `key`, made anew when it is something else.
nlohmann::json& member(nlohmann::json& state, const char* key, nlohmann::json empty) {
    // A missing key is created as null here, whose type differs from `empty`, so it is replaced
    // like any other wrong type.
    nlohmann::json& value = state[key];
    if (value.type() != empty.type()) value = std::move(empty);
    return value;
}

} // namespace

WorkspaceState WorkspaceState::current() { return WorkspaceState(platformRoot()); }

std::optional<pid_t> WorkspaceState::frontmost() const { return frontmostIn(file_.read()); }

std::set<pid_t> WorkspaceState::hidden() const {
    std::set<pid_t> pids;
    for (const auto& [pid, turn] : hiddenTurns()) pids.insert(pid);
    return pids;
}

std::map<pid_t, std::int64_t> WorkspaceState::hiddenTurns() const { return hiddenTurnsIn(file_.read()); }

WorkspaceState::Reading WorkspaceState::read() const {
    // All four values come from one reading, so they belong together; calling frontmost() and
    // hiddenTurns() in turn could mix two versions of the file.
    const nlohmann::json state = file_.read();
    return {frontmostIn(state), hiddenTurnsIn(state), integerIn(state, "frontTurn"), pidUnder(state, "frontTurnApp")};
}

// Each coming to the front has a turn of its own, so that an app sent away
// and brought back between two readings reads as activated anew.
void WorkspaceState::setFrontmost(pid_t pid) const {
    file_.update([pid](nlohmann::json& state) {
        // Must be worked out before the lines below change the state. With pid 70 in front at turn
        // 4, setting 70 again leaves the turn at 4; after clearFrontmost or hiding 70, it becomes
        // 5.
        const bool inFront = frontmostIn(state) == pid && !isListed(state, pid);
        state["frontmost"] = pid;
        show(state, pid);
        if (inFront) return;
        state["frontTurn"] = integerIn(state, "frontTurn") + 1;
        state["frontTurnApp"] = pid;
    });
}

void WorkspaceState::clearFrontmost() const {
    // The turn and its app stay, so the count goes on from there at the next activation.
    file_.update([](nlohmann::json& state) { state.erase("frontmost"); });
}

void WorkspaceState::setHidden(pid_t pid, bool hidden) const {
    file_.update([pid, hidden](nlohmann::json& state) {
        // Hidden again, it keeps its turn: only showing it ends one.
        if (hidden && isListed(state, pid)) return;
        show(state, pid);
        if (!hidden) return;
        // The counter is never lowered when an app is shown: hidden at turn 3, shown and hidden
        // again, a pid gets turn 4, so HiddenPoll sees a new hiding even if it missed the showing.
        const std::int64_t turn = integerIn(state, "hideTurn") + 1;
        state["hideTurn"] = turn;
        member(state, "hidden", nlohmann::json::array()).push_back(pid);
        member(state, "hiddenTurns", nlohmann::json::object())[std::to_string(pid)] = turn;
        // A hidden app is not in front, so activating it again is a change.
        const auto front = state.find("frontmost");
        if (front != state.end() && pidIn(*front) == pid) state.erase(front);
    });
}

void WorkspaceState::record(const std::string& action, const RunningApplication& app, bool signalled) const {
    file_.update([&](nlohmann::json& state) {
        nlohmann::json& requests = state["requests"];
        if (!requests.is_array()) requests = nlohmann::json::array();
        requests.push_back({{"action", action},
                            {"pid", app.processIdentifier},
                            {"bundlePath", app.bundlePath},
                            {"signalled", signalled}});
        // Drops the oldest from the front until 100 are left: normally one, but a list that
        // already held 130 grows to 131 and loses 31.
        if (requests.size() > kKeptRequests) {
            const auto dropped = static_cast<std::ptrdiff_t>(requests.size() - kKeptRequests);
            requests.erase(requests.begin(), requests.begin() + dropped);
        }
    });
}

} // namespace qvn::platform
