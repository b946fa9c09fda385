/*
 * Moves the tab on clicks and on requests, which wait in requests_ until the content is shown or a
 * nonce delivery takes them.
 */
#include "QuorvaneApp/State/DashboardNavigation.hpp"

#include <utility>

namespace qvn {

DashboardNavigation::DashboardNavigation(Executor& executor, TabRequests& requests, DashboardTab first,
                                         Report report)
    : executor_(executor), requests_(requests), report_(std::move(report)), tab_(first) {}

void DashboardNavigation::contentShown() {
    if (!nonceWatch_) {
        // The first delivery is the nonce as it stands, not a request.
        nonceWatch_.emplace(requests_.tabRequestNonce().subscribeOn(executor_, [this, first = true](const std::int64_t&) mutable {
            if (std::exchange(first, false)) return;
            takeRequest();
        }));
    }
    // Sets the tab directly instead of through select, which would report a changed tab once more
    // before the report below.
    if (const std::optional<DashboardTab> requested = requests_.takeRequestedTab()) tab_.setIfChanged(*requested);
    report_(tab_.value());
}

void DashboardNavigation::select(DashboardTab tab) {
    if (tab_.setIfChanged(tab)) report_(tab);
}

void DashboardNavigation::takeRequest() {
    // Finds nothing when contentShown has already taken the request, and then the tab stays.
    if (const std::optional<DashboardTab> requested = requests_.takeRequestedTab()) select(*requested);
}

} // namespace qvn
