#pragma once
// Posts user notifications for the session store and Backpack Mode. Only an
// app running from a bundle with an identifier posts: each request (a fresh
// id, the title and the body) goes to the system's notifications and then
// to the optional sink, which the shell shows as a tray message.

#include "QuorvaneApp/State/MainBundle.hpp"
#include "QVNCore/KeepAwake/SessionNotifying.hpp"
#include "platform/UserNotifications.hpp"

#include <functional>
#include <optional>

namespace qvn {

class SystemNotifier final : public SessionNotifying {
public:
    using Sink = std::function<void(const platform::NotificationRequest&)>;

    explicit SystemNotifier(std::optional<MainBundle> bundle, Sink sink = {});

    // Throws what the system's notifications throw; the sink is then not
    // called.
    Task<void> notify(std::string title, std::string body) override;

private:
    std::optional<MainBundle> bundle_;
    Sink sink_;
};

} // namespace qvn
