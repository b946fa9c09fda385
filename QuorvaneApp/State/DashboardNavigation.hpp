#pragma once
// The dashboard content's tab and its reports. The content asks for a tab
// by a click (select); elsewhere in the app a requester sets the requested
// tab and raises the nonce, and the navigation takes the request over the
// next time the content comes on screen or at the next nonce delivery,
// whichever comes first. It reads the requested tab at that moment, not a
// delivered value, so two quick requests end on the last one, and clears
// it. Every real change of the tab is reported, never the same tab twice
// in a row; each time the content comes on screen the tab is reported
// again. Main executor only.

#include "QuorvaneApp/State/DashboardTab.hpp"
#include "QVNCore/Async/Executor.hpp"
#include "QVNCore/Async/Published.hpp"
#include "QVNCore/Async/Subscription.hpp"

#include <cstdint>
#include <functional>
#include <optional>

namespace qvn {

// Where the requests wait: the dashboard part, or a test's.
class TabRequests {
public:
    virtual ~TabRequests() = default;
    // The pending request, now none.
    virtual std::optional<DashboardTab> takeRequestedTab() = 0;
    virtual const Published<std::int64_t>& tabRequestNonce() const = 0;
};

class DashboardNavigation {
public:
    using Report = std::function<void(DashboardTab)>;

    // `requests` outlives the navigation.
    DashboardNavigation(Executor& executor, TabRequests& requests, DashboardTab first, Report report);
    DashboardNavigation(const DashboardNavigation&) = delete;
    DashboardNavigation& operator=(const DashboardNavigation&) = delete;

    // The tab the content shows; views follow it.
    const Published<DashboardTab>& tab() const { return tab_; }

    // The content came on screen: takes a pending request and reports the
    // tab. From the first call on, the nonce is watched.
    void contentShown();
    // A click on a sidebar row.
    void select(DashboardTab tab);

private:
    void takeRequest();

    Executor& executor_;
    TabRequests& requests_;
    Report report_;
    Published<DashboardTab> tab_;
    std::optional<Subscription> nonceWatch_;
};

} // namespace qvn
