#pragma once
// The dashboard's content until the real tabs arrive: the seven tabs with
// their symbols in a sidebar, the shown tab's name, the current banner (as
// written) and a footer that checks for updates. It opens on initialTab,
// reports every tab it shows to DashboardActivity::setVisibleTab and is the
// kit root of every tab.

#include "QuorvaneApp/State/DashboardTab.hpp"
#include "QVNCore/Async/Subscription.hpp"

#include <QWidget>

#include <memory>

class QLabel;
class QListWidget;

namespace qvn {

class AppState;

class DashboardView final : public QWidget {
public:
    DashboardView(std::shared_ptr<AppState> state, DashboardTab firstTab, QWidget* parent = nullptr);

private:
    void showTab(DashboardTab tab);

    std::shared_ptr<AppState> state_;
    QListWidget* sidebar_;
    QLabel* heading_;
    QLabel* banner_;
    Subscription bannerSubscription_;
};

} // namespace qvn
