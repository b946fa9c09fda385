#pragma once
// The dashboard's left column, 180 wide: the brand row, a row per tab with
// one highlight behind the selected row, and the footer with the helper's
// state, "Send feedback" and "Check for updates". The highlight travels to
// a newly selected row with liquidSpring, or is drawn there at once while
// Reduce motion or low motion is on.

#include "QuorvaneApp/State/DashboardTab.hpp"
#include "QuorvaneApp/Views/Kit/SpringAnimation.hpp"
#include "QVNCore/Async/Subscription.hpp"

#include <QWidget>

#include <array>
#include <functional>

class QLabel;

namespace qvn {

class DashboardActivity;
class SessionControl;
class StatusDot;
class SidebarRow;

class DashboardSidebar final : public QWidget {
public:
    static constexpr int kWidth = 180;

    // The footer reads the helper's state from `session`; both outlive it.
    DashboardSidebar(DashboardActivity& dashboard, SessionControl& session, QWidget* parent = nullptr);

    // The row of the tab the navigation shows is selected.
    void select(DashboardTab tab);
    // Where the highlight is drawn now, in this widget.
    QRect highlightGeometry() const;
    bool highlightMoving() const { return spring_.running(); }

protected:
    bool event(QEvent* event) override;

private:
    QWidget* brandRow();
    QWidget* footer();
    void updateFooter();
    QRect rowHighlight(DashboardTab tab) const;
    void placeHighlight();

    DashboardActivity& dashboard_;
    SessionControl& session_;
    DashboardTab selected_;
    std::array<SidebarRow*, 7> rows_{};
    QWidget* highlight_;
    SpringAnimation spring_;
    StatusDot* helperDot_ = nullptr;
    QLabel* helperText_ = nullptr;
    Subscription helperWatch_;
    Subscription sleepWatch_;
};

} // namespace qvn
