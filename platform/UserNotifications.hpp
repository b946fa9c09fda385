#pragma once
// User notifications. There is no notification centre here: each request is
// recorded in the platform root's var/notifications.json, in the order
// posted, as {"delivered": [{"id", "title", "body"}, ...]}, and each request
// for permission as {"authorizationRequests": [["alert", "sound"], ...]}.

#include <string>
#include <vector>

namespace qvn::platform {

struct NotificationRequest {
    std::string id;
    std::string title;
    std::string body;
    bool operator==(const NotificationRequest&) const = default;
};

// Delivers at once, with the default sound. Throws std::system_error when
// the request cannot be recorded.
void postUserNotification(const NotificationRequest& request);

// Every request delivered so far, oldest first.
std::vector<NotificationRequest> deliveredUserNotifications();

// Asks for permission to post with the given options ("alert", "sound");
// there is nobody to ask, so it is granted. Throws std::system_error when
// the request cannot be recorded.
void requestUserNotificationAuthorization(const std::vector<std::string>& options);

// The options of every permission request so far, oldest first.
std::vector<std::vector<std::string>> userNotificationAuthorizationRequests();

} // namespace qvn::platform
