#pragma once
// The band above a tab's pane: the tab's name and subtitle, the app's
// banner (at most 320 wide, cleared by a tap) and the tab's controls. It
// follows the session (the Timer subtitle), the configuration (the pin)
// and the banner as they are published.

#include "QuorvaneApp/State/DashboardChrome.hpp"
#include "QVNCore/Async/Subscription.hpp"

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;

namespace qvn {

class HeaderButton;
class SessionControl;

class DashboardHeader final : public QWidget {
public:
    // Called with the control's button.
    using Action = std::function<void(HeaderAction action, HeaderButton& button)>;

    DashboardHeader(SessionControl& session, DashboardTab tab, Action action, QWidget* parent = nullptr);

    void setTab(DashboardTab tab);
    QWidget* banner() const { return banner_; }

private:
    void updateTexts();
    void updateBanner();
    void updateControls();

    SessionControl& session_;
    DashboardTab tab_;
    Action action_;
    QLabel* title_;
    QLabel* subtitle_;
    QWidget* banner_ = nullptr;
    QHBoxLayout* row_;
    QHBoxLayout* controls_;
    Subscription sessionWatch_;
    Subscription configWatch_;
    Subscription bannerWatch_;
};

} // namespace qvn
