#include "platform/WorkspaceState.hpp"

#include "platform/PlatformRoot.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>

namespace qvn::platform {
namespace {

constexpr std::size_t kKeptRequests = 100;

std::optional<pid_t> pidIn(const nlohmann::json& value) {
    if (!value.is_number_integer()) return std::nullopt;
    const auto pid = value.get<std::int64_t>();
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return std::nullopt;
    return static_cast<pid_t>(pid);
}

} // namespace

WorkspaceState WorkspaceState::current() { return WorkspaceState(platformRoot()); }

std::optional<pid_t> WorkspaceState::frontmost() const {
    const nlohmann::json state = file_.read();
    const auto found = state.find("frontmost");
    return found == state.end() ? std::nullopt : pidIn(*found);
}

std::set<pid_t> WorkspaceState::hidden() const {
    const nlohmann::json state = file_.read();
    const auto list = state.find("hidden");
    std::set<pid_t> pids;
    if (list == state.end() || !list->is_array()) return pids;
    for (const nlohmann::json& entry : *list) {
        if (const auto pid = pidIn(entry)) pids.insert(*pid);
    }
    return pids;
}

void WorkspaceState::setFrontmost(pid_t pid) const {
    file_.update([pid](nlohmann::json& state) { state["frontmost"] = pid; });
}

void WorkspaceState::setHidden(pid_t pid, bool hidden) const {
    file_.update([pid, hidden](nlohmann::json& state) {
        nlohmann::json kept = nlohmann::json::array();
        const nlohmann::json& list = state["hidden"];
        if (list.is_array()) {
            std::copy_if(list.begin(), list.end(), std::back_inserter(kept),
                         [pid](const nlohmann::json& entry) { return pidIn(entry) != pid; });
        }
        if (hidden) kept.push_back(pid);
        state["hidden"] = std::move(kept);
        // A hidden app is not in front, so activating it again is a change.
        const auto front = state.find("frontmost");
        if (hidden && front != state.end() && pidIn(*front) == pid) state.erase(front);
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
        if (requests.size() > kKeptRequests) {
            const auto dropped = static_cast<std::ptrdiff_t>(requests.size() - kKeptRequests);
            requests.erase(requests.begin(), requests.begin() + dropped);
        }
    });
}

} // namespace qvn::platform
