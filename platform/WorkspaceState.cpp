#include "platform/WorkspaceState.hpp"

#include "platform/PlatformRoot.hpp"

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

bool WorkspaceState::isHidden(pid_t pid) const {
    const nlohmann::json state = file_.read();
    const auto hidden = state.find("hidden");
    if (hidden == state.end() || !hidden->is_array()) return false;
    return std::any_of(hidden->begin(), hidden->end(),
                       [pid](const nlohmann::json& entry) { return pidIn(entry) == pid; });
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
