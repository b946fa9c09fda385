/*
 * Subscribes one view to the session's shared fields and hands the subscriptions back for the
 * caller to keep. Only the snapshot's value is passed on.
 */
#include "QuorvaneApp/Views/Kit/SessionFields.hpp"

#include "QuorvaneApp/State/SessionControl.hpp"

#include <utility>

namespace qvn {

std::vector<Subscription> followSessionFields(const SessionControl& session,
                                              std::function<void(const SessionSnapshot&)> step,
                                              std::function<void()> changed) {
    // Generic, because the five fields it serves publish different types. It drops the value, so
    // `changed` has to read what it needs from the session.
    const auto later = [changed = std::move(changed)](const auto&) { changed(); };
    std::vector<Subscription> subscriptions;
    subscriptions.push_back(session.snapshot().subscribe(std::move(step)));
    subscriptions.push_back(session.config().subscribe(later));
    subscriptions.push_back(session.helperError().subscribe(later));
    subscriptions.push_back(session.powerSnapshot().subscribe(later));
    subscriptions.push_back(session.lowPowerMode().subscribe(later));
    subscriptions.push_back(session.context().busy().keys().subscribe(later));
    return subscriptions;
}

} // namespace qvn
