/*
 * Sends one notification per call, giving both receivers the same request and so the same id.
 */
#include "QuorvaneApp/State/SystemNotifier.hpp"

#include "QVNCore/Support/Uuid.hpp"

#include <utility>

namespace qvn {

SystemNotifier::SystemNotifier(std::optional<MainBundle> bundle, Sink sink)
    : bundle_(std::move(bundle)), sink_(std::move(sink)) {}

Task<void> SystemNotifier::notify(std::string title, std::string body) {
    // Ends the task quietly: the sink is skipped too.
    if (!bundle_ || !bundle_->identifier()) co_return;
    const platform::NotificationRequest request{Uuid::random().text(), std::move(title), std::move(body)};
    platform::postUserNotification(request);
    // Calling an empty std::function would throw.
    if (sink_) sink_(request);
}

} // namespace qvn
