/*
 * Keeps posted notifications and permission requests in one JSON state file and reads them back.
 * Both post functions append to a list inside an update of the "notifications" state, and both
 * readers walk a fresh reading of it. The readers accept lists that are absent or hold unexpected
 * values, since the file can hold anything.
 */
#include "platform/UserNotifications.hpp"

#include "platform/PlatformRoot.hpp"
#include "platform/StandInState.hpp"

#include <nlohmann/json.hpp>

namespace qvn::platform {
namespace {

StandInState notificationState() { return StandInState(platformRoot(), "notifications"); }

// An absent member and one that is not a text both read as an empty text, so a damaged entry still
// yields a request.
std::string textMember(const nlohmann::json& entry, const char* key) {
    const auto member = entry.find(key);
    return member != entry.end() && member->is_string() ? member->get<std::string>() : std::string();
}

} // namespace

void postUserNotification(const NotificationRequest& request) {
    notificationState().update([&](nlohmann::json& state) {
        // Indexing adds a null member when the key is absent, so this one test covers a first post
        // and a value of the wrong type; push_back then always meets an array.
        if (!state["delivered"].is_array()) state["delivered"] = nlohmann::json::array();
        state["delivered"].push_back({{"id", request.id}, {"title", request.title}, {"body", request.body}});
    });
}

std::vector<NotificationRequest> deliveredUserNotifications() {
    std::vector<NotificationRequest> delivered;
    const nlohmann::json state = notificationState().read();
    const auto list = state.find("delivered");
    if (list == state.end() || !list->is_array()) return delivered;
    for (const auto& entry : *list) {
        if (!entry.is_object()) continue;
        delivered.push_back({textMember(entry, "id"), textMember(entry, "title"), textMember(entry, "body")});
    }
    return delivered;
}

void requestUserNotificationAuthorization(const std::vector<std::string>& options) {
    notificationState().update([&](nlohmann::json& state) {
        if (!state["authorizationRequests"].is_array()) state["authorizationRequests"] = nlohmann::json::array();
        state["authorizationRequests"].push_back(options);
    });
}

std::vector<std::vector<std::string>> userNotificationAuthorizationRequests() {
    std::vector<std::vector<std::string>> requests;
    const nlohmann::json state = notificationState().read();
    const auto list = state.find("authorizationRequests");
    if (list == state.end() || !list->is_array()) return requests;
    for (const auto& entry : *list) {
        std::vector<std::string> options;
        if (entry.is_array()) {
            for (const auto& option : entry) {
                if (option.is_string()) options.push_back(option.get<std::string>());
            }
        }
        // Unlike a delivered entry that is not an object, which is skipped, an entry that is not
        // an array still counts as a request, with no options.
        requests.push_back(std::move(options));
    }
    return requests;
}

} // namespace qvn::platform
