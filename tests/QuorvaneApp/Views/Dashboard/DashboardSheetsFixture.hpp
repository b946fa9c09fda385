#pragma once
// The dashboard with its real sheets, as a user meets them: the dashboard
// view in a window of its own, over a real AppState in the fixture's
// temporary home, configuration folder and platform root.

#include "Views/ViewFixture.hpp"

#include <QSize>
#include <QWidget>

#include <memory>

namespace qvn {
class AppState;
class DashboardView;
} // namespace qvn

namespace qvn::testing {

class DashboardSheetsFixture : public ViewFixture {
protected:
    void TearDown() override;

    // Made over the configuration folder as it stands, and shown.
    void showDashboard(QSize size = {900, 640});

    std::shared_ptr<AppState> state;
    std::unique_ptr<QWidget> window;
    DashboardView* view = nullptr;
};

} // namespace qvn::testing
